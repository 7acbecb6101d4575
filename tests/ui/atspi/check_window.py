"""Reads the running zelk-node-setup through AT-SPI as a screen reader does and checks the
names, texts and states its windows expose: the window holding the keyboard, the placeholder
row offering nothing, every control named, the status line as one text, the Set IP Address dialog's values and notes,
the buttons off while an action runs, the password prompt naming the device. Exits 1 with
what failed.

    check_window.py SIMULATOR DEVICES.json   (started once the first search found nothing)"""
import atexit
import fnmatch
import subprocess
import sys
import time

import pyatspi

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def wait_for(find, what, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    print("atspi check: no " + what, file=sys.stderr)
    app = program()
    if app is not None:
        print("windows: %s" % [app.getChildAtIndex(i).name for i in range(app.childCount)],
              file=sys.stderr)
    for failure in failures:
        print("atspi check failed: " + failure, file=sys.stderr)
    sys.exit(1)


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "zelk-node-setup":
            return app
    return None


def window(app, title):
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None and fnmatch.fnmatchcase(child.name, title):
            return child
    return None


def find(root, role=None, name=None, start=None):
    for node in walk(root):
        if role is not None and node.getRoleName() != role:
            continue
        if name is not None and node.name != name:
            continue
        if start is not None and not node.name.startswith(start):
            continue
        return node
    return None


def enabled(node):
    return node.getState().contains(pyatspi.STATE_ENABLED)


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click", "SetFocus") or i == 0:
            action.doAction(i)
            return


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def cell_named(table, name):
    for node in walk(table):
        if node.getRoleName() == "table cell" and node.name == name:
            return node
    return None


app = wait_for(program, "program on the accessibility bus")
main = wait_for(lambda: window(app, "Zelk Node Setup"), "main window")
# No window manager here: the window takes the keyboard itself, or no shortcut would work.
wait_for(lambda: main if main.getState().contains(pyatspi.STATE_ACTIVE) else None,
         "active main window (it has the keyboard)", seconds=5)
# No device answers the first search: its placeholder row is nothing to select or act on.
table = wait_for(lambda: find(main, role="table", name="Devices"), "device list")
placeholder = wait_for(lambda: cell_named(table, "No devices found."), "No devices found. row")
check(actions(placeholder) == [], "the placeholder row offers actions: %s" % actions(placeholder))
check(not placeholder.getState().contains(pyatspi.STATE_SELECTABLE), "the placeholder row is selectable")

# The devices come: a Refresh lists them.
devices = subprocess.Popen([sys.argv[1], "--config", sys.argv[2]], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
atexit.register(devices.kill)
time.sleep(0.5)
press(find(main, role="push button", name="Refresh"))
status = wait_for(lambda: (lambda s: s if s is not None and "Devices listed: 6" in s.description else None)(
    find(main, name="Discovery status")), "status line with six devices")
check("last search ended" in status.description, "status line: " + status.description)
row = cell_named(table, "Locked")
if check(row is not None, "a device row"):
    check("Toggle" in actions(row), "a device row is selected by its Toggle action: %s" % actions(row))
    check(row.getState().contains(pyatspi.STATE_SELECTABLE), "a device row is selectable")
summary = find(main, role="label", start="Devices listed: 6")
check(summary is not None, "the status line's summary label is named by its text")
check(find(main, role="label", start="Adapter: ") is not None, "the adapter label is named by its text")

# Every control a user can reach has a name.
for node in walk(main):
    if node.getRoleName() in ("push button", "text", "table", "check box", "toggle button") \
            and node.getState().contains(pyatspi.STATE_SHOWING):
        check(node.name.strip() != "", "a %s without a name" % node.getRoleName())
for name in ("Configure...", "Set IP Address...", "Refresh", "Help...", "Change Adapter..."):
    button = find(main, role="push button", name=name)
    if check(button is not None, "button " + name):
        check(enabled(button), name + " enabled")
check(find(main, role="table", name="Devices") is not None, "the device list named Devices")
check(find(main, role="text", name="Filter devices") is not None, "the filter field")

# Set IP Address on the selected device (the first row: by address, the first device without
# one, New unit): during it the actions are off.
press(find(main, role="push button", name="Set IP Address..."))
dialog = wait_for(lambda: window(app, "Set * IP Address"), "Set IP Address dialog")
for name in ("Configure...", "Set IP Address..."):
    check(not enabled(find(main, role="push button", name=name)), name + " off during the action")
product = find(dialog, role="label", name="Zelk Solo Module")
mac = find(dialog, role="label", name="02:5A:00:00:00:03")
check(product is not None, "the product value is named by its value")
if check(mac is not None, "the MAC value is named by its value"):
    labelled = [r for r in mac.getRelationSet() if r.getRelationType() == pyatspi.RELATION_LABELLED_BY]
    check(labelled and labelled[0].getTarget(0).name == "MAC Address:", "the MAC value labelled by its caption")
ip = find(dialog, role="text", name="IP address")
if check(ip is not None, "the IP field"):
    ip.queryEditableText().setTextContents("127.1.0.300")
    time.sleep(0.5)
    check("Invalid entry" in ip.description, "the faulty IP field says so: " + ip.description)
    notes = find(dialog, role="label", start="\u2022 Type the IP address")
    check(notes is not None, "the notes are read as their text")
    ip.queryEditableText().setTextContents("127.1.0.5")
press(find(dialog, role="push button", name="Cancel"))
time.sleep(1)
for name in ("Configure...", "Set IP Address..."):
    check(enabled(find(main, role="push button", name=name)), name + " on again after the action")

# The device Locked refuses the default password: the prompt names it and says so.
cells = [n for n in walk(table) if n.getRoleName() == "table cell" and n.name == "Locked"]
if check(cells, "the row of Locked"):
    grid = table.queryTable()
    for row in grid.getSelectedRows():
        grid.removeRowSelection(row)
    grid.addRowSelection(grid.getRowAtIndex(cells[0].getIndexInParent()))
    time.sleep(0.3)
    press(find(main, role="push button", name="Set IP Address..."))
    dialog = wait_for(lambda: window(app, "Set * IP Address"), "Set IP Address dialog for Locked")
    press(find(dialog, role="push button", name="OK"))
    prompt = wait_for(lambda: window(app, "Enter Password"), "password prompt", 30)
    check(find(prompt, role="label", name="Device: Locked (02:5A:00:00:00:05)") is not None,
          "the prompt names the device")
    check(find(prompt, role="label", start="The device refused the default password.") is not None,
          "the prompt says the default password was refused")
    field = find(prompt, role="password text")
    if check(field is not None, "the password field"):
        check("Locked" in field.description, "the field's description names the device")
    press(find(prompt, role="push button", name="Cancel"))

if failures:
    for failure in failures:
        print("atspi check failed: " + failure, file=sys.stderr)
    sys.exit(1)
print("atspi check: all passed")
