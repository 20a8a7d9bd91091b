#!/usr/bin/python3
"""Two people write to each other, each in the built program on a computer of their own, driven
over the accessibility bus as an assistive tool does: the first finds the second by nick, opens
the direct chat and sends a message; the second sees the chat arrive in the chat list and the
message in the open chat, replies, and the first sees the reply. Texts, authors and order are
checked on both sides.

A seeding client (app/testing/chat_atspi_seed) runs the local backend and registers the two
accounts; the programs run on one private desktop (atspi_desktop), each with its own folders and
secure storage. Every folder is temporary.
"""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing"))
import atspi_desktop  # noqa: E402
from atspi_desktop import DesktopTest, Seed, click, run_tests, wait_for  # noqa: E402

pyatspi = None

PASSWORD = "Тропа к морю 2026"
LIST_NAME = "Список чатов"
ARCHIVE_NOTICE = "Сообщения сохраняются"
MESSAGES = "Сообщения"
COMPOSER = "Сообщение"
FIRST_TEXT = "Привет! Идём завтра на перевал? 🏔️"
REPLY_TEXT = "Да, выходим в семь утра"


class ChatBetweenTwoPrograms(DesktopTest):
    folder_prefix = "kiveta-chat-atspi-"
    @classmethod
    def start(cls):
        global pyatspi
        pyatspi = atspi_desktop.pyatspi
        cls.seed = Seed(cls.desktop, [cls.args.seed, PASSWORD])
        cls.desktop.api_base = cls.seed.expect("api ")
        cls.anna, cls.boris = json.loads(cls.seed.expect("accounts "))

    @staticmethod
    def items(node):
        node.clear_cache()
        found = []
        for index in range(node.childCount):
            item = node.getChildAtIndex(index)
            if item is not None and item.getRole() == pyatspi.ROLE_LIST_ITEM:
                found.append(item.name)
        return found

    def sign_in(self, name, account):
        program = self.desktop.run_program(name)
        program.fill("Email", account["email"])
        program.fill("Пароль", PASSWORD)
        program.press("Войти")
        # Signed in: an account without chats shows the ready panel in the list's place.
        program.control(pyatspi.ROLE_LABEL, "Всё готово — можно общаться", timeout=90.0)
        program.answer_dialog(ARCHIVE_NOTICE, "Понятно", timeout=10.0)
        return program

    def messages_of(self, program):
        return program.control(pyatspi.ROLE_LIST, MESSAGES, timeout=60.0)

    def wait_for_messages(self, program, expected, what):
        """The open chat's rows, oldest first, each starting with its author and holding its
        text, exactly these in this order."""
        listed = self.messages_of(program)

        def matches():
            rows = self.items(listed)
            if len(rows) != len(expected):
                return False
            return all(row.startswith(author + ": ") and text in row
                       for row, (author, text) in zip(rows, expected))

        wait_for(matches, what, timeout=60.0, details=lambda: self.items(listed))

    def send(self, program, text):
        program.fill(COMPOSER, text)
        program.press("Отправить")

    def test_two_people_write_to_each_other(self):
        first = self.sign_in("anna", self.anna)
        second = self.sign_in("boris", self.boris)

        # The first finds the second by nick (from the ready panel) and opens the direct chat.
        first.press("Найти собеседника")
        first.fill("Ник", "@" + self.boris["nick"])
        first.press("Найти")
        first.press("Написать")
        self.messages_of(first)
        self.send(first, FIRST_TEXT)
        self.wait_for_messages(first, [("Вы", FIRST_TEXT)], "the sent message in the first's chat")

        # The second sees the chat arrive in the list, counted as unread.
        chat_list = second.control(pyatspi.ROLE_LIST, LIST_NAME, timeout=90.0)
        wait_for(lambda: any(row.startswith(self.anna["name"] + ". ") and
                             row.endswith("Непрочитанных: 1")
                             for row in self.items(chat_list)),
                 "the new chat in the second's list", timeout=90.0,
                 details=lambda: self.items(chat_list))
        row = next(index for index in range(chat_list.childCount)
                   if chat_list.getChildAtIndex(index).name.startswith(self.anna["name"] + ". "))
        click(chat_list.getChildAtIndex(row))
        self.wait_for_messages(second, [(self.anna["name"], FIRST_TEXT)],
                               "the message in the second's open chat")

        self.send(second, REPLY_TEXT)
        self.wait_for_messages(second, [(self.anna["name"], FIRST_TEXT), ("Вы", REPLY_TEXT)],
                               "the reply below the message in the second's chat")
        self.wait_for_messages(first, [("Вы", FIRST_TEXT), (self.boris["name"], REPLY_TEXT)],
                               "the reply below the message in the first's chat")


if __name__ == "__main__":
    run_tests("--seed")
