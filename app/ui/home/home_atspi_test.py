#!/usr/bin/python3
"""The home screen of the built program, read and driven over the accessibility bus as an
assistive tool does: the program signs in to an account, another person makes chats with it and
writes while the computer is off, and at the next start the chat list reads each chat by its name
with its unread count and a chat opened from the keyboard shows its page in the chat pane.

A seeding client (app/testing/home_atspi_seed) runs the local backend and plays the account's sign-up and the
other person; the program runs on a desktop of its own (atspi_desktop). Every folder is temporary.
"""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
import atspi_desktop  # noqa: E402
from atspi_desktop import DesktopTest, run_tests, stop, wait_for  # noqa: E402

pyatspi = None

PASSWORD = "Тропа к морю 2026"
LIST_NAME = "Список чатов"
ARCHIVE_NOTICE = "Сообщения сохраняются"
UNREAD = "Непрочитанных: "
# X key symbols, as the registry takes them.
KEY_DOWN = 0xFF54
KEY_UP = 0xFF52
KEY_RETURN = 0xFF0D
KEY_ESCAPE = 0xFF1B


class Seed(atspi_desktop.Seed):
    def make_chats(self):
        self.tell("chats")
        return json.loads(self.expect("chats "))


class HomeOverTheAccessibilityBus(DesktopTest):
    folder_prefix = "kiveta-home-atspi-"
    @classmethod
    def start(cls):
        global pyatspi
        pyatspi = atspi_desktop.pyatspi
        cls.seed = Seed(cls.desktop, [cls.args.seed, PASSWORD])
        cls.desktop.api_base = cls.seed.expect("api ")
        cls.email = cls.seed.expect("account ")

    def items(self, chat_list):
        chat_list.clear_cache()
        found = []
        for index in range(chat_list.childCount):
            item = chat_list.getChildAtIndex(index)
            if item is not None and item.getRole() == pyatspi.ROLE_LIST_ITEM:
                found.append(item)
        return found

    def press_key(self, key):
        pyatspi.Registry.generateKeyboardEvent(key, None, pyatspi.KEY_SYM)

    def current(self, chat_list):
        """The index of the list's current item, -1 when none."""
        for index, item in enumerate(self.items(chat_list)):
            if item.getState().contains(pyatspi.STATE_FOCUSED):
                return index
        return -1

    def moved_by(self, chat_list, key):
        """Presses the key; gives whether the current item then moved."""
        before = self.current(chat_list)
        self.press_key(key)
        try:
            wait_for(lambda: self.current(chat_list) != before, "the current item to move",
                     timeout=1.0)
            return True
        except AssertionError:
            return False

    def focus_list(self, program, chat_list):
        # Escape leaves the search field for the list. (Tab would not do: with no window manager
        # the window is never active, and Qt moves no focus by Tab in an inactive window.)
        if not program.field("Поиск").queryComponent().grabFocus():
            raise AssertionError("the search field refused the focus")
        self.press_key(KEY_ESCAPE)
        if not (self.moved_by(chat_list, KEY_DOWN) or self.moved_by(chat_list, KEY_UP)):
            raise AssertionError("Escape in the search field left the keyboard elsewhere than "
                                 f"in the chat list; shown: {program.names()}")

    def move_to(self, chat_list, title):
        for _ in range(len(self.items(chat_list)) + 1):
            names = [item.name for item in self.items(chat_list)]
            wanted = next((index for index, name in enumerate(names)
                           if name.startswith(title + ". ")), None)
            if wanted is None:
                raise AssertionError(f"{title!r} left the list: {names}")
            at = self.current(chat_list)
            if at == wanted:
                return
            if not self.moved_by(chat_list, KEY_DOWN if wanted > at else KEY_UP):
                raise AssertionError(f"the keys do not move through the list: {names}")
        raise AssertionError(f"the keys never reached {title!r}")

    def test_signs_in_reads_the_chats_with_their_unread_counts_and_opens_one(self):
        first = self.desktop.run_program("anna")
        first.fill("Email", self.email)
        first.fill("Пароль", PASSWORD)
        first.press("Войти")
        # Signed in: an account without chats shows the ready panel in the list's place.
        first.control(pyatspi.ROLE_LABEL, "Всё готово — можно общаться", timeout=60.0)
        # The other person writes while this computer is off; the next start finds it all.
        chats = self.seed.make_chats()
        stop(first.process)

        program = self.desktop.run_program("anna")
        chat_list = program.control(pyatspi.ROLE_LIST, LIST_NAME, timeout=60.0)

        def listed():
            return [item.name for item in self.items(chat_list)]

        def every_chat_counted():
            texts = listed()
            return all(any(text.startswith(chat["title"] + ". ") and
                           text.endswith(UNREAD + str(chat["messages"])) for text in texts)
                       for chat in chats)

        wait_for(every_chat_counted, "every chat listed with its unread count", timeout=60.0,
                 details=listed)
        self.assertEqual(len(listed()), len(chats), f"only the chats made: {listed()}")
        # The notice that the archive keeps the messages may show at a start, over the page.
        program.answer_dialog(ARCHIVE_NOTICE, "Понятно")

        # From the keyboard, as a screen reader's user moves: from the search field to the list,
        # Down or Up to the chat, Enter to open it. The list's current item reads as focused.
        target = chats[-1]["title"]
        # Key presses go to the window under the pointer; the desktop has no window manager.
        pyatspi.Registry.generateMouseEvent(*self._centre(chat_list), "abs")
        self.focus_list(program, chat_list)
        self.move_to(chat_list, target)
        self.press_key(KEY_RETURN)

        page = program.find(
            lambda node: node.name == target and node.getRole() != pyatspi.ROLE_LIST_ITEM,
            f"the chat pane's page named {target!r}", 30.0)
        self.assertFalse(chat_list.queryComponent().contains(
            *self._centre(page), pyatspi.DESKTOP_COORDS), "the page shows beside the list")
        stop(program.process)

    @staticmethod
    def _centre(node):
        extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return extents.x + extents.width // 2, extents.y + extents.height // 2


if __name__ == "__main__":
    run_tests("--seed")
