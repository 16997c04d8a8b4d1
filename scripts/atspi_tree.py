# The app as an assistive technology sees it over AT-SPI: snapshots of what is showing, presses through the action
# interface, and, for getting about only (never for the tasks that must be done with presses), a click at an
# element's place on the screen.
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

S = Atspi.StateType
INTERACTIVE = {
    "push button", "toggle button", "check box", "radio button", "check menu item", "radio menu item",
    "menu item", "entry", "text", "password text", "combo box", "page tab", "link", "slider", "spin button",
}
# Of these, the ones that are controls whatever their states say (a text node is a control only when editable;
# a list item or cell only when it can be selected or focused).
ALWAYS_INTERACTIVE = {
    "push button", "toggle button", "check box", "radio button", "check menu item", "radio menu item",
    "menu item", "entry", "password text", "combo box", "link", "slider", "spin button",
}
BUTTONS = {"push button", "toggle button", "check box", "radio button", "page tab", "menu item", "link",
           "check menu item", "radio menu item"}
READING = {"static", "label", "heading", "paragraph", "text", "caption", "header", "section", "alert",
           "notification", "description term", "description value", "block quote", "article", "document text",
           "comment", "footnote", "title bar", "status bar", "tool tip", "list item", "table cell"}


class Node:
    """What one element says of itself at one moment."""

    __slots__ = ("acc", "role", "name", "states", "actions", "text", "editable", "rect", "depth", "value",
                 "description")

    def __init__(self, acc, depth):
        self.acc = acc
        self.depth = depth
        self.role = acc.get_role_name() or ""
        self.name = (acc.get_name() or "").strip()
        self.description = (acc.get_description() or "").strip()
        st = acc.get_state_set()
        self.states = frozenset(s for s in (S.SHOWING, S.VISIBLE, S.ENABLED, S.SENSITIVE, S.FOCUSED, S.FOCUSABLE,
                                            S.CHECKED, S.SELECTED, S.PRESSED, S.EDITABLE, S.MODAL, S.EXPANDED)
                                if st.contains(s))
        self.editable = S.EDITABLE in self.states
        self.actions = []
        action = acc.get_action_iface() if hasattr(acc, "get_action_iface") else None
        if action:
            self.actions = [action.get_action_name(i) for i in range(action.get_n_actions())]
        self.text = ""
        text = acc.get_text_iface() if hasattr(acc, "get_text_iface") else None
        if text:
            self.text = (text.get_text(0, min(text.get_character_count(), 2000)) or "").strip()
        self.value = None
        value = acc.get_value_iface() if hasattr(acc, "get_value_iface") else None
        if value:
            self.value = value.get_current_value()
        self.rect = None

    @property
    def showing(self):
        return S.SHOWING in self.states

    @property
    def interactive(self):
        if self.role in ALWAYS_INTERACTIVE:
            return True
        if self.role == "text":
            return self.editable
        # A page of a stack is a page tab too: it is a control only where it can be pressed (a tab of the bar).
        return self.role in INTERACTIVE and "Press" in self.actions

    @property
    def label(self):
        return self.name or self.text

    def extents(self):
        if self.rect is None:
            comp = self.acc.get_component_iface()
            self.rect = comp.get_extents(Atspi.CoordType.SCREEN) if comp else None
        return self.rect

    def key(self):
        return (self.role, self.name)

    def __repr__(self):
        return f"{self.role} {self.label!r}"


class AppTree:
    def __init__(self, pid, timeout=30, before_keys=None):
        self.pid = pid
        self.before_keys = before_keys
        Atspi.init()
        self.ctx = GLib.MainContext.default()
        self.events = []
        self._listener = Atspi.EventListener.new(self._on_event)
        for kind in ("object:", "window:", "focus:"):
            self._listener.register(kind)
        self.app = self.wait(self._find_app, timeout)
        if not self.app:
            raise RuntimeError(f"the app did not appear among the desktop's children within {timeout} s")

    def rebind(self, pid, timeout=30):
        """Follows the app into a new process (the walk starts it again to get back to a known place)."""
        self.pid = pid
        self.app = self.wait(self._find_app, timeout)
        if not self.app:
            raise RuntimeError(f"the app did not appear again within {timeout} s")

    def _on_event(self, event):
        try:
            source = event.source
            if source is not None and source.get_process_id() != self.pid:
                return
        except Exception:
            pass
        # A focus that moves is not an effect: a press that only focuses its button did nothing.
        if event.type.startswith("focus:") or event.type.startswith("object:state-changed:focused"):
            return
        self.events.append((time.monotonic(), event.type))

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while True:
            while self.ctx.iteration(False):
                pass
            if time.monotonic() >= end:
                return
            time.sleep(min(0.01, max(0.0, end - time.monotonic())))

    def wait(self, condition, timeout, step=0.05):
        end = time.monotonic() + timeout
        while True:
            try:
                value = condition()
            except GLib.Error:
                value = None
            if value or time.monotonic() >= end:
                return value
            self.pump(step)

    def _find_app(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            child = desktop.get_child_at_index(i)
            if child is not None and child.get_process_id() == self.pid:
                return child
        return None

    def nodes(self, showing_only=True):
        """Every element under the app's windows in reading (tree) order; with showing_only, those on screen;
        with showing_only="page", also those of the showing pages that are scrolled out of sight."""
        out = []

        def walk(acc, depth):
            try:
                node = Node(acc, depth)
            except GLib.Error:
                return
            if showing_only and depth > 1 and not node.showing and (showing_only is True or depth <= 3):
                return
            if depth > 0:
                out.append(node)
            try:
                count = acc.get_child_count()
            except GLib.Error:
                return
            for i in range(count):
                try:
                    child = acc.get_child_at_index(i)
                except GLib.Error:
                    continue
                if child is not None:
                    walk(child, depth + 1)

        self.pump(0)
        walk(self.app, 0)
        return out

    def signature(self, nodes=None):
        nodes = self.nodes() if nodes is None else nodes
        return tuple((n.role, n.name, n.text, tuple(sorted(int(s) for s in n.states if s != S.FOCUSED)), n.value)
                     for n in nodes)

    @staticmethod
    def top_layer(nodes):
        """What lies in the last open dialog (an alert, a sheet, a cover), or everything when none is open."""
        last = None
        for i, node in enumerate(nodes):
            if node.role in ("dialog", "alert", "file chooser"):
                last = i
        if last is None:
            return nodes
        depth = nodes[last].depth
        layer = [nodes[last]]
        for node in nodes[last + 1:]:
            if node.depth <= depth:
                break
            layer.append(node)
        return layer

    def find(self, name, role=None, contains=False, nodes=None, anywhere=False):
        nodes = self.nodes() if nodes is None else nodes
        for node in nodes if anywhere else self.top_layer(nodes):
            if role and node.role not in ((role,) if isinstance(role, str) else role):
                continue
            label = node.label
            if (name in label) if contains else (label == name or node.name == name):
                return node
        return None

    def wait_find(self, name, role=None, contains=False, timeout=8):
        return self.wait(lambda: self.find(name, role, contains), timeout)

    def settle(self, quiet=0.25, timeout=4):
        """Waits until no event has arrived for quiet seconds (or timeout), so what follows is ours."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.pump(0.05)
            last = self.events[-1][0] if self.events else 0
            if time.monotonic() - last >= quiet:
                return True
        return False

    def press(self, node):
        """The accessibility press: the element's first "Press" action, as a screen reader's activate does."""
        if "Press" not in node.actions:
            return False
        action = node.acc.get_action_iface()
        try:
            return bool(action.do_action(node.actions.index("Press")))
        except GLib.Error:
            return False

    def click(self, node):
        """A pointer click at the element's centre, for getting about when its press does nothing."""
        rect = node.extents()
        if not rect or rect.width <= 0 or rect.height <= 0:
            return False
        Atspi.generate_mouse_event(rect.x + rect.width // 2, rect.y + rect.height // 2, "b1c")
        return True

    def key(self, keysym_name):
        if self.before_keys:
            self.before_keys()
        Atspi.generate_keyboard_event(Atspi.keysym_from_name(keysym_name) if hasattr(Atspi, "keysym_from_name")
                                      else _KEYSYMS[keysym_name], None, Atspi.KeySynthType.SYM)

    def set_text(self, node, text):
        """Types into a field the way an assistive technology does: through its editable-text interface."""
        editable = node.acc.get_editable_text_iface()
        try:
            if editable and editable.set_text_contents(text):
                return "editable text"
        except GLib.Error:
            pass
        # Qt Quick's fields take no text that way: the field gets the focus through AT-SPI and the text is typed,
        # as a learner with a screen reader types it.
        if not self.focus(node):
            return False
        if self.before_keys:
            self.before_keys()
        # One character at a time: a character without a key of its own is typed through a key the library maps
        # to it for the moment, and a burst of them lands as the last one mapped.
        for char in text:
            Atspi.generate_keyboard_event(0, char, Atspi.KeySynthType.STRING)
            self.pump(0.04)
        self.pump(0.3)
        return "typed"

    def focus(self, node):
        try:
            if "SetFocus" in node.actions:
                node.acc.get_action_iface().do_action(node.actions.index("SetFocus"))
            else:
                node.acc.get_component_iface().grab_focus()
        except GLib.Error:
            return False
        return bool(self.wait(lambda: node.acc.get_state_set().contains(S.FOCUSED), 2))


_KEYSYMS = {"Escape": 0xFF1B, "Tab": 0xFF09, "Return": 0xFF0D, "space": 0x20, "Down": 0xFF54, "Up": 0xFF52}
