#!/usr/bin/env python3
"""Writes the seeds of EditSessionFuzz: editing sessions spelt as commands, encoded in the bytes
the target reads (fuzz/session/Session_Commands.cpp, fuzz/session/User.cpp). Run it inside
fuzz/corpus; it writes EditSessionFuzz/<name> for each session in SESSIONS, and with --findings
the kept findings of the target into ../crashes/EditSessionFuzz-<name> for each session in
FINDINGS. The target run with QV_SESSION_VERBOSE=1 prints the commands a file holds and the
document after each.

A session plays as many commands as its bytes hold. A session is a setup (fixed metrics or the
screen's fonts, the text width, whether the text follows the window), the parts of the starting
document and a list of commands; each command is a tuple of its kind and its arguments, and may
end with the answers of the dialogs, boxes and palettes it opens (see answers(), dialog(),
save_as() and print_pages()); ('file', name) plays a file or print command. Piece numbers and
places across a piece, cells and table picks are taken modulo what the page shows by the
target, as its bytes are."""
import os
import sys

# The order of the target's tables; an index into one picks its entry.
WORDS = ['a', 'Xy', ' ', ', ', 'word ', 'Žluťoučký kůň', 'жук ', 'Ελλάδα', 'שלום', 'مرحبا', 'नमस्ते', 'ภาษา',
         '漢字かな', '한국어', '😀👍🏽', 'é']
FIND = ['a', 'word', 'Žlu', 'жук', 'e', ' ', 'Xy']
REPLACE = ['', 'b', 'WORD', 'ф', '漢', 'ab cd']
EDIT_KEYS = ['enter', 'shift+enter', 'backspace', 'ctrl+backspace', 'delete', 'ctrl+delete', 'tab', 'escape']
CARET_KEYS = ['left', 'right', 'up', 'down', 'home', 'end', 'page up', 'page down']
CLIPBOARD = ['ctrl+c', 'ctrl+x', 'ctrl+v', 'shift+delete', 'shift+insert', 'Cut', 'Copy', 'Paste', 'Paste Special']
TEXT = ['Bold', 'Italic', 'Underline', 'Strikeout', 'Overline', 'All Capitals', 'Grow Font', 'Shrink Font',
        'Grow Font One Point', 'Shrink Font One Point', 'Font', 'Font (standard)', 'Text Left to Right',
        'Text Right to Left', 'Text Colour', 'Text Background Colour', 'Character Case']
PARAGRAPH = ['Align Left', 'Align Centre', 'Align Right', 'Justify', 'Single Line Spacing', '1.5 Line Spacing',
             'Double Line Spacing', 'Decrease Indent', 'Increase Indent', 'Word Wrap', 'Paragraph Left to Right',
             'Paragraph Right to Left', 'Paragraph', 'Paragraph Borders', 'Paragraph Background']
LISTS = ['Bullets', 'Numbering', 'Bullets and Numbering']
INSERT = ['Horizontal Line', 'Symbol', 'Picture', 'File', 'Page Break', 'Remove Page Break', 'Hyperlink',
          'footnote', 'endnote']
TABLE = ['Insert Table', 'Insert Row Above', 'Insert Row Below', 'Insert Column Left', 'Insert Column Right',
         'Delete Rows', 'Delete Columns', 'Delete Table', 'Merge Cells', 'Split Cells', 'Cell Top', 'Cell Middle',
         'Cell Bottom', 'Cell Default Alignment', 'Left Border', 'Right Border', 'Top Border', 'Bottom Border',
         'All Borders', 'No Borders', 'Select Table', 'Select Rows', 'Select Columns', 'Select Cell',
         'Table Properties']
DOCUMENT = ['Fill Colour', 'Object Properties', 'Background', 'Background Colour', 'Select All']
# The file and print commands: a command byte from 252 up, then an entry of the list.
FILE = ['New', 'Open', 'Save', 'Save As', 'Export', 'Print Preview', 'Print', 'Quick Print', 'Page Setup']
FILE_COMMAND = 252
# The command groups whose second byte picks an entry of the list: (first byte, entries).
GROUPS = {'clipboard': (5, CLIPBOARD), 'text': (6, TEXT), 'paragraph': (7, PARAGRAPH), 'list': (8, LISTS),
          'insert': (9, INSERT), 'document': (11, DOCUMENT)}
FIND_OPS = ['find', 'find in replace', 'replace', 'replace all', 'find next']
NUMBERS = ['0', '1', '2', '3', '5', '12', '25', '100', '250', '999', '-4', '1.5', '']
FIELDS = ['a', 'http://example.org/', 'link ž', 'שלום', 'x y', '#top', '', '12', '漢']
SIZES = [(844, 240), (420, 240), (260, 300), (620, 160), (180, 400), (1000, 600), (120, 120), (500, 90)]
PARTS = ['text', 'scripts', 'bullets', 'numbering', 'pictures', 'line', 'page-break', 'notes', 'table',
         'right-aligned']
WIDTHS = [784, 360, 200, 560]
COMMANDS = 18

# The controls of the Insert Table dialog as the target lists them (fuzz/session/User.cpp, User::Controls):
# the columns and rows fields.
INSERT_TABLE_COLUMNS = 0
INSERT_TABLE_ROWS = 1


class Answers(list):
    """The bytes that answer what a command opens (dialogs, boxes, palettes, file dialogs), in the
    order they open; added together with +."""

    def __add__(self, other):
        return Answers(list(self) + list(other))


def answers(*values):
    """Raw answer bytes: a box's button among those it offers (Yes, No, OK, Cancel, ... in that
    order), a palette's button (the last number closes it), a file (0 cancels), a colour."""
    return Answers(values)


def dialog(*steps, cancel=False):
    """The answer of a modal dialog: each step a control index and a value byte (a number field
    takes NUMBERS[value % len], another field FIELDS[value % len], a list its entry, a button is
    clicked), then OK or Cancel."""
    out = [len(steps) | (0x80 if cancel else 0)]
    for control, value in steps:
        out += [control, value]
    return Answers(out)


def save_as(name, entry, *more):
    """The answer of a save dialog: the name file-<name> (1 to 3) typed without an extension and
    the filter entry (1-based) that gives it one; then the answers of the boxes that follow (a
    file of that name to be replaced, a format that may lose formatting: 0 Yes, 1 No)."""
    return Answers([name, entry - 1] + list(more))


def print_pages(how, first=0, last=0):
    """The answer of the print dialog: 'cancel', 'all', 'selection' or 'pages' (the first page
    and the number of further pages, each taken modulo what the document has)."""
    return Answers([['cancel', 'all', 'selection', 'pages'].index(how)] + ([first, last] if how == 'pages' else []))


def number(text):
    """The value byte that types this number into a number field."""
    return NUMBERS.index(text)


def insert_table(rows, cols):
    """The answer of the Insert Table dialog for a table of that size."""
    return dialog((INSERT_TABLE_ROWS, number(str(rows))), (INSERT_TABLE_COLUMNS, number(str(cols))))


def point(*path):
    """A point on the page: for each table passed, (piece, cell); then (piece, across), across
    0..255 from the piece's left to its right (below 128 on a table's piece)."""
    out = []
    for piece, cell in path[:-1]:
        out += [piece, 0x80 | cell]
    piece, across = path[-1]
    out += [piece, across]
    return tuple(out)


def encode(command):
    kind, *args = command
    answered = Answers()
    if args and isinstance(args[-1], Answers):
        answered = args.pop()
    if kind == 'type':
        out = [0, WORDS.index(args[0])]
    elif kind == 'key':
        out = [2, EDIT_KEYS.index(args[0])]
    elif kind == 'caret':
        # ('caret', key, shift, ctrl, three times)
        key, shift, ctrl, thrice = (list(args) + [False, False, False])[:4]
        out = [3, CARET_KEYS.index(key) | (0x10 if shift else 0) | (0x60 if ctrl else 0) | (0x80 if thrice else 0)]
    elif kind == 'click':
        # ('click', point) with point() bytes
        out = [4, 0] + list(args[0])
    elif kind == 'drag':
        out = [4, 1] + list(args[0]) + list(args[1])
    elif kind == 'double-click':
        out = [4, 2] + list(args[0])
    elif kind == 'shift+click':
        out = [4, 3] + list(args[0])
    elif kind == 'cells':
        # ('cells', table, first cell, last cell): a drag across the cells of a table
        out = [4, 4, args[0], args[1], args[2]]
    elif kind in ('column border', 'row border'):
        # ('column border', table, cell, delta)
        delta = args[2]
        step = (abs(delta) - 4) << 1 | (1 if delta > 0 else 0)
        out = [4, 5 if kind == 'column border' else 6, args[0], args[1], step]
    elif kind == 'click at':
        out = [4, 7, args[0], args[1]]
    elif kind in GROUPS:
        number, names = GROUPS[kind]
        out = [number, names.index(args[0])]
    elif kind == 'table':
        # ('table', 'Insert Table', rows, cols) or ('table', command)
        out = [10, TABLE.index(args[0])]
        if args[0] == 'Insert Table' and len(args) == 3:
            answered = insert_table(args[1], args[2]) + answered
    elif kind in FIND_OPS or kind == 'find next':
        # (op, find, replace, options...) with options 'match case', 'whole word', 'up'
        op = FIND_OPS.index(kind)
        flags = op
        if op == 4:
            out = [12, flags]
            args = [a for a in args]
        else:
            options = args[2:]
            flags |= (0x10 if 'match case' in options else 0) | (0x20 if 'whole word' in options else 0) \
                | (0x40 if 'up' in options else 0)
            replace = REPLACE.index(args[1]) if len(args) > 1 else 0
            out = [12, flags, FIND.index(args[0]) | (replace << 3)]
    elif kind == 'ctrl+z':
        out = [13]
    elif kind == 'ctrl+shift+z':
        out = [14]
    elif kind == 'Undo':
        out = [15, 0]
    elif kind == 'Redo':
        out = [15, 1]
    elif kind == 'resize':
        out = [16, SIZES.index(tuple(args[0]))]
    elif kind == 'input method':
        out = [17, WORDS.index(args[0])]
    elif kind == 'file':
        out = [FILE_COMMAND, FILE.index(args[0])]
    else:
        raise ValueError('unknown command %r' % (command,))
    return out + list(answered)


def session(fixed, width, parts, commands, flexible=False):
    out = [(1 if fixed else 0) | (WIDTHS.index(width) << 1) | (8 if flexible else 0)]
    bits = 0
    for part in parts:
        bits |= 1 << PARTS.index(part)
    out += [bits & 0xFF, bits >> 8]
    for command in commands:
        out += encode(command)
    return bytes(out)


ALL = PARTS
# Every part but the horizontal line, which comes back from RTF followed by an empty paragraph.
ALL_BUT_LINE = [part for part in PARTS if part != 'line']

# The Paste Special list shows the formats the clipboard holds, ours first: RVF, then RTF.
PASTE_RTF = dialog((0, 1))

SESSIONS = {
    # Typing in every script with the editing and caret keys, Undo and Redo by keys and buttons
    # between them.
    'typing': (True, 784, ALL_BUT_LINE, [
        ('caret', 'right', False, False, True), ('type', 'word '), ('type', 'Žluťoučký kůň'), ('key', 'enter'),
        ('type', 'жук '), ('type', 'Ελλάδα'), ('key', 'shift+enter'), ('type', 'שלום'), ('type', 'مرحبا'),
        ('key', 'backspace'), ('caret', 'left', False, False, True), ('key', 'delete'), ('type', 'नमस्ते'),
        ('type', 'ภาษา'), ('input method', '漢字かな'), ('type', '한국어'), ('type', '😀👍🏽'), ('type', 'é'),
        ('key', 'ctrl+backspace'), ('ctrl+z',), ('ctrl+z',), ('ctrl+shift+z',), ('caret', 'home'),
        ('caret', 'right', True, False, True), ('type', 'Xy'), ('caret', 'down', True), ('key', 'delete'),
        ('Undo',), ('caret', 'end', False, True), ('caret', 'up', False, False, True), ('key', 'enter'),
        ('key', 'tab'), ('type', ', '), ('caret', 'page down'), ('caret', 'page up', True), ('key', 'escape'),
        ('caret', 'right', False, True), ('key', 'ctrl+delete'), ('Undo',), ('Redo',),
    ]),
    # The formatting, paragraph and list buttons over selections made by keys, and their dialogs.
    'formatting': (True, 360, ['text', 'scripts', 'bullets', 'numbering'], [
        ('caret', 'right', True, False, True), ('text', 'Bold'), ('text', 'Italic'), ('text', 'Underline'),
        ('ctrl+z',), ('text', 'Grow Font'), ('text', 'Overline'), ('text', 'All Capitals'), ('type', 'a'),
        ('caret', 'down', True), ('paragraph', 'Align Centre'), ('paragraph', 'Increase Indent'),
        ('paragraph', 'Increase Indent'), ('paragraph', 'Decrease Indent'), ('paragraph', 'Double Line Spacing'),
        ('paragraph', 'Paragraph Right to Left'), ('paragraph', 'Justify'), ('ctrl+z',), ('ctrl+shift+z',),
        # The Paragraph dialog: left indent 12, space before 25.
        ('paragraph', 'Paragraph', dialog((4, number('12')), (9, number('25')))),
        ('caret', 'down'), ('list', 'Bullets'), ('paragraph', 'Increase Indent'), ('list', 'Numbering'),
        ('paragraph', 'Decrease Indent'), ('list', 'Numbering'), ('Undo',), ('caret', 'down', True, False, True),
        ('list', 'Numbering'),
        # The gallery: the numbered page, its third list.
        ('list', 'Bullets and Numbering', dialog((8, 1), (3, 0))),
        ('caret', 'home', True, True), ('text', 'Character Case'), ('text', 'Character Case'),
        ('text', 'Strikeout'), ('text', 'Shrink Font One Point'), ('ctrl+z',),
        # The borders dialog: top and bottom lines.
        ('paragraph', 'Paragraph Borders', dialog((0, 0), (1, 0))),
        # Colours from the palettes: the text's, its background's, the paragraph's.
        ('text', 'Text Colour', answers(3)), ('text', 'Text Background Colour', answers(9)),
        ('paragraph', 'Paragraph Background', answers(41)),
    ]),
    # Copy, cut and paste by keys and by the buttons, of text, lists, pictures and notes.
    'clipboard': (True, 784, ['text', 'bullets', 'pictures', 'notes'], [
        ('caret', 'down', True), ('clipboard', 'ctrl+c'), ('caret', 'down', False, False, True),
        ('clipboard', 'ctrl+v'), ('caret', 'up', True), ('clipboard', 'ctrl+x'), ('caret', 'home', False, True),
        ('clipboard', 'shift+insert'), ('ctrl+z',), ('clipboard', 'Paste Special', PASTE_RTF),
        ('clipboard', 'Paste Special', dialog((0, 3))), ('clipboard', 'Paste'), ('caret', 'end', True),
        ('clipboard', 'shift+delete'), ('caret', 'right', True, True, True), ('clipboard', 'Cut'),
        ('clipboard', 'ctrl+v'), ('ctrl+z',), ('ctrl+z',), ('ctrl+shift+z',), ('document', 'Select All'),
        ('clipboard', 'Copy'), ('caret', 'down'), ('clipboard', 'Paste Special', PASTE_RTF), ('Undo',),
    ]),
    # The insert buttons: pictures and files from disk, lines, page breaks, notes, links, symbols.
    'insertions': (True, 560, ['text', 'page-break', 'notes'], [
        ('caret', 'right', False, True), ('insert', 'Picture', answers(1)), ('type', 'a'), ('insert', 'footnote'),
        ('insert', 'endnote'), ('type', 'Xy'), ('key', 'tab'),
        ('insert', 'Hyperlink', dialog((0, 1))), ('type', ' '), ('ctrl+z',), ('caret', 'down'),
        ('insert', 'Page Break'), ('insert', 'Remove Page Break'), ('caret', 'down', False, False, True),
        ('insert', 'Page Break'), ('caret', 'home', False, True), ('caret', 'right', True, True),
        ('insert', 'Hyperlink', dialog((0, 5))), ('Undo',), ('insert', 'Horizontal Line'), ('ctrl+z',),
        ('ctrl+shift+z',), ('ctrl+z',), ('caret', 'end', False, True), ('insert', 'Picture', answers(2)),
        ('caret', 'left', True), ('type', 'word '), ('insert', 'File', answers(1)), ('insert', 'File', answers(2)),
        ('ctrl+z',), ('insert', 'Symbol', dialog()), ('Undo',), ('Undo',),
    ]),
    # Tables: inserted, typed in cell by cell, rows and columns added, merged, split, aligned,
    # bordered, their properties changed, selected and deleted; cells clicked and dragged across,
    # borders dragged.
    'tables': (True, 784, ['text', 'table'], [
        ('cells', 0, 3, 3), ('type', 'word '), ('key', 'enter'), ('type', 'жук '),
        ('table', 'Insert Row Below'), ('click', point((3, 0), (0, 10))), ('table', 'Insert Column Right'),
        ('table', 'Cell Middle'), ('table', 'No Borders'), ('ctrl+z',), ('table', 'All Borders'),
        ('cells', 0, 0, 4), ('table', 'Merge Cells'), ('ctrl+z',), ('cells', 0, 3, 5),
        # Split Cells: three columns.
        ('table', 'Split Cells', dialog((1, number('3')))), ('ctrl+z',), ('table', 'Delete Columns'),
        ('column border', 0, 1, 30), ('row border', 0, 2, 12), ('column border', 0, 0, -20),
        ('click', point((2, 60))), ('type', 'a'), ('table', 'Insert Table', 2, 2), ('type', 'a'), ('key', 'tab'),
        ('type', 'Xy'), ('table', 'Insert Row Above'), ('table', 'Delete Rows'), ('ctrl+z',), ('ctrl+z',),
        ('caret', 'home', False, True), ('table', 'Insert Table', 1, 3), ('table', 'Select Table'),
        # Table Properties: cell padding 5.
        ('table', 'Table Properties', dialog((3, number('5')))),
        ('table', 'Delete Table'), ('ctrl+z',), ('ctrl+shift+z',),
    ]),
    # Find, Replace and Replace All through their dialogs, down and up, in text of several
    # scripts; the boxes that ask to go on from the other end answered yes and no.
    'find-replace': (True, 784, ['text', 'scripts', 'numbering'], [
        ('find', 'Žlu', '', answers()), ('replace', 'Žlu', 'WORD', answers(0)),
        ('replace', 'Žlu', 'WORD', answers(1)), ('find', 'жук', '', answers(1)), ('caret', 'down', False, False, True), ('replace all', 'e', 'ф', answers(0)),
        ('ctrl+z',), ('ctrl+shift+z',), ('replace all', 'a', 'ab cd', 'up', answers(1)), ('Undo',),
        ('find', 'Xy', '', 'up', answers(1)), ('find next',), ('replace all', ' ', '', 'whole word', answers(1)),
        ('ctrl+z',),
    ]),
    # The mouse: clicks on characters, double clicks, drags that select and drags of the selected
    # text, Shift+clicks; the window resized with the text following it.
    'mouse': (True, 784, ['text', 'scripts', 'pictures', 'table'], [
        ('click', point((0, 60))), ('type', 'Xy'), ('double-click', point((1, 100))), ('text', 'Bold'),
        ('drag', point((0, 10)), point((2, 200))), ('text', 'Italic'), ('shift+click', point((3, 30))),
        ('drag', point((1, 40)), point((5, 80))), ('ctrl+z',), ('click at', 200, 30), ('resize', (260, 300)),
        ('click', point((4, 128))), ('type', 'word '), ('resize', (1000, 600)), ('double-click', point((2, 30))),
        ('drag', point((2, 30)), point((6, 10))), ('ctrl+z',), ('ctrl+shift+z',), ('resize', (120, 120)),
        ('click at', 3, 3), ('key', 'enter'),
    ], True),
    # A session on the screen's fonts on a narrow page: text wraps, scripts are shaped.
    'screen-narrow': (False, 200, ['text', 'scripts', 'pictures', 'numbering'], [
        ('click', point((3, 70))), ('type', 'नमस्ते'), ('type', 'مرحبا'), ('key', 'enter'), ('type', 'שלום'),
        ('caret', 'left', True, False, True), ('text', 'Bold'), ('caret', 'up'), ('key', 'shift+enter'),
        ('type', '漢字かな'), ('drag', point((2, 10)), point((6, 100))), ('clipboard', 'ctrl+x'),
        ('caret', 'home', False, True), ('clipboard', 'ctrl+v'), ('paragraph', 'Justify'), ('ctrl+z',),
        ('ctrl+z',), ('ctrl+shift+z',),
    ]),
    # The file and print commands: Save As in each format (the lost-format question answered
    # Yes), Save, Export as both kinds of HTML page, Quick Print, Print of every page, of the
    # selection and of a page range, the preview, the page set-up (which gives the document a
    # page of its own, so that Open asks to save it: No), Open of files the session saved (RVF,
    # and text whose kind is found out), New with its question answered No. The open dialog shows
    # inserted.rtf and inserted.txt, then the saved files its filters show, by name.
    'files': (True, 784, ['text', 'scripts', 'numbering', 'pictures', 'notes', 'table'], [
        ('type', 'word '), ('file', 'Save As', save_as(1, 2, 0)), ('file', 'Save As', save_as(1, 1)),
        ('file', 'Save As', save_as(2, 4, 0)), ('file', 'Save As', save_as(3, 3, 0)), ('type', 'Ελλάδα'),
        ('file', 'Save'), ('file', 'Export', save_as(1, 5)), ('file', 'Export', save_as(2, 6)),
        ('file', 'Quick Print'), ('file', 'Print', print_pages('all')), ('document', 'Select All'),
        ('file', 'Print', print_pages('selection')), ('file', 'Print', print_pages('pages', 0, 0)),
        ('file', 'Print Preview', dialog(cancel=True)), ('file', 'Page Setup', dialog()),
        ('file', 'Open', answers(1, 4)), ('type', 'a'), ('file', 'New', answers(1)),
        ('file', 'Open', answers(5, 0)), ('type', 'word '), ('ctrl+z',),
    ]),
}

# The kept findings, spelt in the target's commands (fuzz/README.md tells each one's fault and
# the test of its mend). A horizontal line is deleted again before the end: through RTF it comes
# back followed by an empty paragraph, which is not mended yet.
FINDINGS = {
    'backspace-over-wide-marker': (True, 200, ['table'], [
        ('cells', 0, 3, 3), ('list', 'Bullets'), ('paragraph', 'Increase Indent'),
        ('key', 'backspace'),
    ]),
    'decrease-indent-in-a-wide-cell': (True, 360, [], [
        ('table', 'Insert Table', 2, 3), ('list', 'Numbering'), ('paragraph', 'Increase Indent'),
        ('paragraph', 'Increase Indent'), ('paragraph', 'Decrease Indent'),
    ]),
    # Text of two background colours selected, and the Fill Colour dialog's OK (control 2)
    # before a colour is chosen.
    'fill-colour-prompt': (True, 784, ['text'], [
        ('caret', 'right', True, False, True), ('text', 'Text Background Colour', answers(3)),
        ('caret', 'right', True, False, True), ('document', 'Fill Colour', dialog((2, 0))),
    ]),
    # A blank found, and a blank typed over it.
    'typing-over-the-same-text': (True, 784, ['text'], [
        ('find', ' ', '', answers()), ('type', ' '),
    ]),
    'empty-last-paragraph-of-a-cell': (True, 784, ['table'], [
        ('cells', 0, 0, 0), ('caret', 'end'), ('key', 'enter'), ('cells', 0, 2, 2),
        ('caret', 'end'), ('key', 'shift+enter'),
    ]),
    'line-at-line-start': (True, 784, ['text'], [
        ('caret', 'right', False, False, True), ('caret', 'right', False, False, True), ('key', 'shift+enter'),
        ('insert', 'Horizontal Line'), ('key', 'backspace'),
    ]),
    'line-in-list-item': (True, 784, ['bullets'], [
        ('click', point((1, 60))), ('insert', 'Horizontal Line'), ('key', 'backspace'),
    ]),
    'nested-table-undo': (True, 784, ['text', 'table'], [
        ('cells', 0, 3, 3), ('table', 'Insert Table', 1, 1), ('ctrl+z',), ('ctrl+z',),
        ('ctrl+shift+z',), ('ctrl+shift+z',),
    ]),
    'note-after-a-table': (True, 560, ['notes'], [
        ('caret', 'right', False, False, True), ('caret', 'right'), ('caret', 'right'),
        ('table', 'Insert Table', 1, 1),
    ]),
    'notes-pasted-into-a-cell': (True, 360, ['notes', 'right-aligned'], [
        ('document', 'Select All'), ('clipboard', 'shift+delete'), ('table', 'Insert Table', 1, 1),
        ('clipboard', 'Paste Special', PASTE_RTF),
    ]),
    'numbering-after-typing-in-a-cell': (False, 200, ['text', 'scripts', 'numbering', 'pictures', 'table'], [
        ('cells', 0, 1, 1), ('type', 'a'), ('list', 'Numbering'),
    ]),
    'numbering-in-a-narrow-cell': (True, 200, ['table'], [
        ('cells', 0, 2, 2), ('list', 'Numbering'),
    ]),
    'replace-all-in-cells': (True, 784, ['table'], [
        ('replace all', 'a', 'b', answers(0)),
    ]),
    'shift-enter-after-line': (True, 784, ['line'], [
        ('click', point((1, 250))), ('key', 'shift+enter'), ('click', point((1, 100))), ('key', 'delete'),
    ]),
    'table-at-line-start': (True, 784, ['text'], [
        ('caret', 'right', False, False, True), ('caret', 'right'), ('caret', 'right'), ('key', 'shift+enter'),
        ('table', 'Insert Table', 2, 2),
    ]),
    'table-at-the-end-of-a-list-line': (False, 360, ['bullets'], [
        ('caret', 'end'), ('table', 'Insert Table', 1, 1),
    ]),
    'table-in-list-item': (True, 784, ['bullets'], [
        ('click', point((1, 60))), ('table', 'Insert Table', 1, 1),
    ]),
    # Numbering in a cell and after the table, then from the start to the end Increase Indent.
    'increase-indent-around-a-numbered-cell': (True, 784, ['numbering', 'table'], [
        ('cells', 0, 3, 3), ('list', 'Numbering'), ('key', 'escape'), ('caret', 'end', False, True),
        ('key', 'enter'), ('type', 'a'), ('list', 'Numbering'), ('caret', 'home', False, True),
        ('caret', 'end', True, True), ('paragraph', 'Increase Indent'),
    ]),
    # Numbering in a cell and in two paragraphs after the table; from inside the first paragraph
    # to inside the first numbered paragraph after the table deleted (the target's Undo of it puts
    # the markers back).
    'undo-of-deleting-around-a-numbered-cell': (True, 784, ['text', 'numbering', 'table'], [
        ('cells', 0, 3, 3), ('list', 'Numbering'), ('key', 'escape'), ('caret', 'end', False, True),
        ('key', 'enter'), ('type', 'a'), ('list', 'Numbering'), ('key', 'enter'), ('type', 'Xy'),
        ('caret', 'home', False, True), ('caret', 'right'), ('caret', 'end', True, True), ('caret', 'up', True),
        ('key', 'delete'),
    ]),
    # A footnote in a cell and one after the table; everything copied and pasted at the start,
    # before the notes of the document.
    'notes-pasted-around-a-cell-with-a-note': (True, 784, ['text', 'notes', 'table'], [
        ('cells', 0, 3, 3), ('insert', 'footnote'), ('key', 'escape'), ('caret', 'end', False, True),
        ('key', 'enter'), ('type', 'a'), ('insert', 'footnote'), ('document', 'Select All'),
        ('clipboard', 'ctrl+c'), ('caret', 'home', False, True), ('clipboard', 'ctrl+v'),
    ]),
    # A numbered right-to-left paragraph without word wrap, its line too long for the page,
    # printed: its number and first word stand at the page's right margin.
    'right-to-left-item-without-wrap-printed': (True, 784, [], [
        ('paragraph', 'Paragraph Right to Left'), ('list', 'Numbering'), ('paragraph', 'Word Wrap'),
        ('type', 'שלום'), *[('type', 'Žluťoučký kůň')] * 9, ('file', 'Quick Print'),
    ]),
    # An empty numbered paragraph first, the caret in a centred one; the document saved as text
    # (the lost-format question answered Yes) and inserted as Unicode text, which fails; a letter
    # typed at the start, where the caret went.
    'typing-after-a-failed-insert-file': (True, 784, ['text'], [
        ('key', 'enter'), ('caret', 'up'), ('list', 'Numbering'), ('caret', 'end', False, True),
        ('paragraph', 'Align Centre'), ('file', 'Save As', save_as(1, 3, 0)), ('insert', 'File', answers(3, 2)),
        ('type', 'a'),
    ]),
}


def main():
    os.makedirs('EditSessionFuzz', exist_ok=True)
    for name, spec in SESSIONS.items():
        with open(os.path.join('EditSessionFuzz', name), 'wb') as f:
            f.write(session(*spec))
    if '--findings' in sys.argv:
        for name, spec in FINDINGS.items():
            with open(os.path.join('..', 'crashes', 'EditSessionFuzz-' + name), 'wb') as f:
                f.write(session(*spec))


if __name__ == '__main__':
    main()
