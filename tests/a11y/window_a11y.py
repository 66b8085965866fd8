# SPDX-License-Identifier: GPL-3.0-or-later
"""The window as assistive technology sees it.

Each test starts pocket-sim on a free port of 127.0.0.1 and the real window against it, then
works only through the AT-SPI tree, as a screen reader would: it finds the application by its
process, the pages by their page tabs, the controls by role and accessible name, presses
buttons through their action interface and reads what the window tells: states, the progress
bars' values, the message boxes' texts, the status bar. tests/a11y/run.sh gives it an X
server, a private session bus and the AT-SPI bus.

Waits are bounded and short: a condition is polled until it holds or a few seconds pass.
"""

import argparse
import ctypes
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

QAL_POCKET = ""
POCKET_SIM = ""

WAIT_S = 10.0  # an upper bound for one condition, never waited out when things work
POLL_S = 0.05
PR_SET_PDEATHSIG = 1

# The pages shown at start, in order, and on each the controls a user of assistive technology
# needs, as role and accessible name.
SHOWN_PAGES = ["Update Pocket", "Display Copy", "Recorder"]
HIDDEN_PAGES = ["QAL38E", "Speicherplätze"]
PAGE_CONTROLS = {
    "Update Pocket": [
        (pyatspi.ROLE_LIST, "Firmware file"),
        (pyatspi.ROLE_PUSH_BUTTON, "Synchronize"),
        (pyatspi.ROLE_PUSH_BUTTON, "Start"),
        (pyatspi.ROLE_RADIO_BUTTON, "Pocket Software"),
        (pyatspi.ROLE_RADIO_BUTTON, "LAN Driver"),
        (pyatspi.ROLE_PROGRESS_BAR, "Update progress"),
        (pyatspi.ROLE_CHECK_BOX, "Factory Image active"),
        (pyatspi.ROLE_CHECK_BOX, "Pocket Software active"),
    ],
    "Display Copy": [
        (pyatspi.ROLE_PUSH_BUTTON, "Scan"),
        (pyatspi.ROLE_PUSH_BUTTON, "Cancel"),
        (pyatspi.ROLE_PUSH_BUTTON, "To Clipboard"),
        (pyatspi.ROLE_CHECK_BOX, "Live"),
        (pyatspi.ROLE_PROGRESS_BAR, "Scan progress"),
        (pyatspi.ROLE_SPIN_BUTTON, "Area width (W)"),
        (pyatspi.ROLE_RADIO_BUTTON, "Full VGA"),
        (pyatspi.ROLE_RADIO_BUTTON, "Diagram WVGA"),
    ],
    "Recorder": [
        (pyatspi.ROLE_PUSH_BUTTON, "Load List"),
        (pyatspi.ROLE_TABLE, "Recordings"),
        (pyatspi.ROLE_PUSH_BUTTON, "Copy File"),
        (pyatspi.ROLE_PROGRESS_BAR, "Copy progress"),
        (pyatspi.ROLE_CHECK_BOX, "Decompress to WAV"),
        (pyatspi.ROLE_CHECK_BOX, "FLAC"),
        (pyatspi.ROLE_TEXT, "Copies go to"),
        (pyatspi.ROLE_PUSH_BUTTON, "Open recording…"),
    ],
}
MEMORY_CONTROLS = [
    (pyatspi.ROLE_TABLE, "Memory slots"),
    (pyatspi.ROLE_PUSH_BUTTON, "Laden vom QAL71"),
    (pyatspi.ROLE_PUSH_BUTTON, "Speichern im QAL71"),
    (pyatspi.ROLE_PUSH_BUTTON, "Alles Löschen"),
]

# The status bar's labels, by their description (their tool tip).
STATUS_ADDRESS = "The device address the utility connects to"
STATUS_CONNECTION = "The state of the connection to the device"
STATUS_JOB = "What the running job is doing"

# Containers whose children are rows and cells: searched for themselves, never into.
ITEM_CONTAINERS = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_LIST}


def wait_until(what, condition, timeout_s=WAIT_S):
    """Polls condition() until it returns something true and returns that; fails after timeout_s
    saying what (a text, or a function that tells what is missing)."""
    deadline = time.monotonic() + timeout_s
    while True:
        try:
            value = condition()
        except GLib.Error:
            value = None  # the object went away in between; ask again
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"not within {timeout_s:.0f} s: {what() if callable(what) else what}")
        time.sleep(POLL_S)


def has_state(node, state):
    return node.getState().contains(state)


def children(node):
    return [child for child in node if child is not None]


def descendants(root, shown_only=False):
    """Every node under root, depth first, without the rows and cells of tables and lists;
    shown_only: only what is on screen (nothing under a container that is not)."""
    stack = children(root)[::-1]
    while stack:
        node = stack.pop()
        if shown_only and not has_state(node, pyatspi.STATE_SHOWING):
            continue
        yield node
        if node.getRole() not in ITEM_CONTAINERS:
            stack.extend(children(node)[::-1])


def find_all(root, role, name=None):
    return [n for n in descendants(root) if n.getRole() == role and (name is None or n.name == name)]


def find_shown(root, role, name):
    """The one node of that role and name that is on screen now, or None."""
    shown = [n for n in descendants(root, shown_only=True) if n.getRole() == role and n.name == name]
    if len(shown) > 1:
        raise AssertionError(f"{len(shown)} {role} named {name!r} on screen")
    return shown[0] if shown else None


def on_screen(root):
    """Role and name of everything on screen under root."""
    return {(n.getRole(), n.name) for n in descendants(root, shown_only=True)}


def text_of(node):
    """What a label or text field shows, through its text interface."""
    text = node.queryText()
    return text.getText(0, text.characterCount)


def action(node, name):
    """Runs the named action (Press, Toggle…) of a node through its action interface."""
    actions = node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if name not in names:
        raise AssertionError(f"{node.name!r} has no {name} action, only {names}")
    actions.doAction(names.index(name))


def value_of(node):
    return node.queryValue().currentValue


def maximum_of(node):
    return node.queryValue().maximumValue


def die_with_this_process():
    """Run in a child before it starts: it gets SIGTERM when this process goes, however it goes."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def start(command, **options):
    return subprocess.Popen(command, preexec_fn=die_with_this_process, **options)


def stop(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=3)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class PocketSim:
    """pocket-sim on a free port of 127.0.0.1."""

    def __init__(self, folder, *options):
        self.log_path = os.path.join(folder, "pocket-sim.log")
        with open(self.log_path, "w") as log:
            self.process = start(
                [POCKET_SIM, "--listen", "127.0.0.1", "--port", "0", *options], stdout=log, stderr=subprocess.STDOUT
            )
        self.port = wait_until("pocket-sim listens", self._port)
        self.address = f"127.0.0.1:{self.port}"

    def _port(self):
        with open(self.log_path) as log:
            said = log.read()
        if self.process.poll() is not None:
            raise AssertionError(f"pocket-sim ended: {said}")
        found = re.search(r"listening on 127\.0\.0\.1:(\d+)", said)
        return found.group(1) if found else None


class WindowTest(unittest.TestCase):
    """The real window against its own pocket-sim, seen through AT-SPI."""

    sim_options = ()

    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="qal-a11y-")
        self.addCleanup(folder.cleanup)
        self.sim = PocketSim(folder.name, *self.sim_options)
        self.addCleanup(stop, self.sim.process)
        env = dict(
            os.environ,
            QT_QPA_PLATFORM="xcb",
            QT_ACCESSIBILITY="1",
            QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
            QAL_POCKET_DEVICE=self.sim.address,
        )
        env.pop("QT_SCALE_FACTOR", None)
        self.window = start([QAL_POCKET, "--device", self.sim.address], env=env)
        self.addCleanup(stop, self.window)
        self.app = wait_until("the window's application on the AT-SPI bus", self._application)
        # Every question goes to the window: nothing is answered from a cache that events
        # (which this test does not listen to) would have to keep fresh.
        Atspi.Accessible.set_cache_mask(self.app, Atspi.Cache.NONE)
        self.frame = wait_until("the main window", lambda: self._top_level(pyatspi.ROLE_FRAME))
        self.tabs = wait_until("the page tab list", lambda: self._one(self.frame, pyatspi.ROLE_PAGE_TAB_LIST))
        self.status_bar = wait_until("the status bar", lambda: self._one(self.frame, pyatspi.ROLE_STATUS_BAR))
        # Start-up has talked to the device: the connection flag is ticked and the device's
        # versions are in the field beside it.
        wlan = self.control(pyatspi.ROLE_CHECK_BOX, "WLAN Access to Device:")
        wait_until("the connection flag ticked", lambda: has_state(wlan, pyatspi.STATE_CHECKED))
        self.version = wait_until("the device's versions", lambda: text_of(self.control(pyatspi.ROLE_TEXT, "Device version")))

    def _application(self):
        if self.window.poll() is not None:
            raise AssertionError(f"the window ended with {self.window.returncode}")
        desktop = pyatspi.Registry.getDesktop(0)
        return next((app for app in children(desktop) if app.get_process_id() == self.window.pid), None)

    def _top_level(self, role):
        return next((w for w in children(self.app) if w.getRole() == role and has_state(w, pyatspi.STATE_SHOWING)), None)

    @staticmethod
    def _one(root, role):
        found = [n for n in descendants(root, shown_only=True) if n.getRole() == role]
        return found[0] if len(found) == 1 else None

    # ---- what a user of a screen reader does -----------------------------------------------

    def page_tabs(self):
        return [tab for tab in children(self.tabs) if tab.getRole() == pyatspi.ROLE_PAGE_TAB]

    def page_tab(self, name):
        found = [tab for tab in self.page_tabs() if tab.name == name]
        self.assertEqual(len(found), 1, f"page tab {name!r}")
        return found[0]

    def current_page(self):
        """The page tab marked as the current one: selected, or (as Qt 6.4 marks it) focused."""
        for state in (pyatspi.STATE_SELECTED, pyatspi.STATE_FOCUSED):
            current = [tab.name for tab in self.page_tabs() if has_state(tab, state)]
            if current:
                return current[0] if len(current) == 1 else current
        return None

    def open_page(self, name):
        action(self.page_tab(name), "Press")
        wait_until(f"page {name!r} current", lambda: self.current_page() == name)

    def control(self, role, name, root=None):
        return wait_until(
            f"{role} {name!r} on screen", lambda: find_shown(root or self.frame, role, name), timeout_s=3
        )

    def status_label(self, description):
        labels = [n for n in find_all(self.status_bar, pyatspi.ROLE_LABEL) if n.description == description]
        self.assertEqual(len(labels), 1, f"status bar label {description!r}")
        return labels[0]

    def status_text(self, description):
        """What a status bar label says: its text, or its name where it has no text interface."""
        label = self.status_label(description)
        if "Text" in Atspi.Accessible.get_interfaces(label):
            return text_of(label)
        return label.name

    def message_box(self):
        """The message box on screen now, or None."""
        for role in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG):
            box = self._top_level(role)
            if box:
                return box
        return None

    def message_texts(self, box):
        return [label.name for label in find_all(box, pyatspi.ROLE_LABEL)]


class PagesTest(WindowTest):
    def test_every_page_names_its_controls(self):
        self.assertEqual(self.current_page(), "Update Pocket")
        self.assertRegex(self.version, r"^LAN V\w+; QAL\w+ V\w+$")
        # Each page in turn, as a screen reader user goes through them: the page's own
        # controls are on screen by role and name, the other pages' are not.
        for page in SHOWN_PAGES:
            with self.subTest(page=page):
                self.open_page(page)
                expected = set(PAGE_CONTROLS[page])
                shown = set()

                def all_shown():
                    shown.clear()
                    shown.update(on_screen(self.frame))
                    return expected <= shown

                wait_until(lambda: f"on {page!r}: {sorted(expected - shown)}", all_shown)
                for other in SHOWN_PAGES:
                    if other != page:
                        self.assertFalse(set(PAGE_CONTROLS[other]) & shown, f"controls of {other!r} on {page!r}")
        # The status bar's fields are there, each named by what it tells.
        for description in (STATUS_ADDRESS, STATUS_CONNECTION, STATUS_JOB):
            self.assertTrue(has_state(self.status_label(description), pyatspi.STATE_SHOWING), description)

    def test_hidden_pages_only_with_the_service_pages(self):
        # Off at start: choosing their page tab leaves the page as it is, and none of their
        # controls is on screen.
        for page in HIDDEN_PAGES:
            with self.subTest(page=page):
                action(self.page_tab(page), "Press")
                self.assertEqual(self.current_page(), "Update Pocket")
                self.assertFalse(set(MEMORY_CONTROLS) & on_screen(self.frame))
        # View > Service Pages brings them.
        menu_bar = self._one(self.frame, pyatspi.ROLE_MENU_BAR)
        service_pages = find_all(menu_bar, pyatspi.ROLE_MENU_ITEM, "Service Pages")
        self.assertEqual(len(service_pages), 1)
        self.assertFalse(has_state(service_pages[0], pyatspi.STATE_CHECKED))
        action(service_pages[0], "Press")
        wait_until("Service Pages ticked", lambda: has_state(service_pages[0], pyatspi.STATE_CHECKED))
        self.open_page("Speicherplätze")
        wait_until(
            lambda: f"on the memory page: {sorted(set(MEMORY_CONTROLS) - on_screen(self.frame))}",
            lambda: set(MEMORY_CONTROLS) <= on_screen(self.frame),
        )
        # The grid names every cell by its slot and column, as the fixed row and column (empty
        # on screen) do for the eye.
        grid = self.control(pyatspi.ROLE_TABLE, "Memory slots").queryTable()
        cells = {(row, column): grid.getAccessibleAt(row, column).name for row, column in ((0, 2), (5, 0), (5, 2))}
        self.assertEqual(cells, {(0, 2): "Frequency", (5, 0): "Slot 5", (5, 2): "Slot 5, Frequency: empty"})

    # Qt 6.4 gives a hidden tab the state of its tab bar (showing, enabled), so a screen
    # reader still lists the hidden pages' tabs, though choosing them does nothing.
    @unittest.expectedFailure
    def test_hidden_page_tabs_are_not_listed(self):
        listed = [tab.name for tab in self.page_tabs() if has_state(tab, pyatspi.STATE_SHOWING)]
        self.assertEqual(listed, SHOWN_PAGES)


class ScanTest(WindowTest):
    # A short pause before each column: the scan runs long enough to be watched.
    sim_options = ("--scan-delay", "3")

    def test_scan_pressed_through_its_action(self):
        self.open_page("Display Copy")
        scan = self.control(pyatspi.ROLE_PUSH_BUTTON, "Scan")
        cancel = self.control(pyatspi.ROLE_PUSH_BUTTON, "Cancel")
        progress = self.control(pyatspi.ROLE_PROGRESS_BAR, "Scan progress")
        self.assertTrue(has_state(scan, pyatspi.STATE_ENABLED))
        self.assertFalse(has_state(cancel, pyatspi.STATE_ENABLED))
        action(scan, "Press")
        # While it runs Cancel takes over from Scan and the bar moves.
        wait_until(
            "Cancel in place of Scan",
            lambda: has_state(cancel, pyatspi.STATE_ENABLED) and not has_state(scan, pyatspi.STATE_ENABLED),
        )
        wait_until("the scan under way", lambda: 0 < value_of(progress) < maximum_of(progress))
        # The end is told in a message box; its OK goes back to the page.
        box = wait_until("the scan's message box", self.message_box)
        self.assertIn("All data received!", self.message_texts(box))
        action(self.control(pyatspi.ROLE_PUSH_BUTTON, "OK", root=box), "Press")
        wait_until("the message box closed", lambda: self.message_box() is None)
        self.assertEqual(value_of(progress), maximum_of(progress))
        self.assertTrue(has_state(scan, pyatspi.STATE_ENABLED))
        self.assertFalse(has_state(cancel, pyatspi.STATE_ENABLED))

    def test_cancel_stops_the_scan(self):
        self.open_page("Display Copy")
        scan = self.control(pyatspi.ROLE_PUSH_BUTTON, "Scan")
        cancel = self.control(pyatspi.ROLE_PUSH_BUTTON, "Cancel")
        progress = self.control(pyatspi.ROLE_PROGRESS_BAR, "Scan progress")
        action(scan, "Press")
        wait_until("Cancel enabled", lambda: has_state(cancel, pyatspi.STATE_ENABLED))
        action(cancel, "Press")
        # The scan ends with the device's text for a scan cut short.
        box = wait_until("the scan's message box", self.message_box)
        self.assertIn("Device doesn't respond!", self.message_texts(box))
        action(self.control(pyatspi.ROLE_PUSH_BUTTON, "OK", root=box), "Press")
        wait_until("the message box closed", lambda: self.message_box() is None)
        self.assertLess(value_of(progress), maximum_of(progress))
        self.assertTrue(has_state(scan, pyatspi.STATE_ENABLED))
        self.assertFalse(has_state(cancel, pyatspi.STATE_ENABLED))

    # The status bar's labels are named by what they show (Qt 6.4 gives a label no text
    # interface): a screen reader reads the address, the connection and the job's column.
    def test_status_bar_read_out(self):
        self.assertEqual(self.status_text(STATUS_ADDRESS), f"Device: {self.sim.address}")
        self.assertEqual(self.status_text(STATUS_CONNECTION), "connected")
        self.open_page("Display Copy")
        action(self.control(pyatspi.ROLE_PUSH_BUTTON, "Scan"), "Press")
        wait_until(
            "the status bar names the column",
            lambda: re.fullmatch(r"Display scan: column \d+ of 800", self.status_text(STATUS_JOB)),
        )


def main():
    global QAL_POCKET, POCKET_SIM
    parser = argparse.ArgumentParser()
    parser.add_argument("--qal-pocket", required=True)
    parser.add_argument("--pocket-sim", required=True)
    args, rest = parser.parse_known_args()
    QAL_POCKET, POCKET_SIM = args.qal_pocket, args.pocket_sim
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
