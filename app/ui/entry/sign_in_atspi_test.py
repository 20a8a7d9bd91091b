#!/usr/bin/python3
"""The entry screens of the built program, driven over the accessibility bus as an assistive tool
drives them: controls are found by their accessible names, text is placed through the editable
text interface and buttons are pressed through their actions.

The program runs on a desktop of its own (atspi_desktop) against a local backend on a free
loopback port; every folder is temporary.
"""

import os
import sys
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
import atspi_desktop  # noqa: E402
from atspi_desktop import DesktopTest, run_tests, stop  # noqa: E402

pyatspi = None

PASSWORD = "Тропа к морю 2026"
WRONG_PASSWORD_TEXT = "Пароль не подошёл"
SIGNED_IN_HEADING = "Вы вошли"
NOT_AN_ADDRESS = "Похоже, это не адрес почты"


class SignInOverTheAccessibilityBus(DesktopTest):
    with_backend = True
    @classmethod
    def start(cls):
        global pyatspi
        pyatspi = atspi_desktop.pyatspi
        cls.control_roles = {
            pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT,
            pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
            pyatspi.ROLE_LINK, pyatspi.ROLE_MENU_ITEM}

    def assert_every_control_named(self, program, screen):
        unnamed = [node.getRoleName() for node in program.shown()
                   if node.getRole() in self.control_roles and not (node.name or "").strip()]
        self.assertEqual(unnamed, [], f"unnamed controls on the {screen} screen among "
                                      f"{program.names()}")

    def test_registers_then_signs_in_through_named_fields(self):
        nick = "anna_" + uuid.uuid4().hex[:8]
        email = nick + "@example.org"

        first = self.desktop.run_program("registration")
        first.control(pyatspi.ROLE_PUSH_BUTTON, "Войти")
        first.control(pyatspi.ROLE_LINK, "Политика конфиденциальности")
        self.assert_every_control_named(first, "sign-in")
        first.press("Создать")
        first.control(pyatspi.ROLE_PUSH_BUTTON, "Зарегистрироваться")
        self.assert_every_control_named(first, "registration")
        first.field("Ник", description="По нему вас смогут найти")
        for name, text in (("Email", email), ("Пароль", PASSWORD),
                           ("Повторите пароль", PASSWORD), ("Имя", "Анна"), ("Ник", nick)):
            first.fill(name, text)
        first.press("Зарегистрироваться")
        first.text(SIGNED_IN_HEADING)
        stop(first.process)

        second = self.desktop.run_program("sign-in")
        second.press("Войти")
        second.field("Email", description=NOT_AN_ADDRESS)
        second.fill("Email", email)
        second.fill("Пароль", PASSWORD + "x")
        second.press("Войти")
        second.text(WRONG_PASSWORD_TEXT, role=pyatspi.ROLE_ALERT)
        # Had the screen missed the address placed over the bus, it would call it no address.
        second.field("Email", description="", timeout=0)

        second.fill("Пароль", PASSWORD)
        second.press("Войти")
        second.text(SIGNED_IN_HEADING)
        stop(second.process)


if __name__ == "__main__":
    run_tests("--backend")
