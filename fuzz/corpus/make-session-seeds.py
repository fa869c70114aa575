#!/usr/bin/env python3
"""Writes the seeds of EditSessionFuzz: editing sessions spelt as commands, encoded in the bytes
the target reads (fuzz/EditSessionFuzz.cpp). Run it inside fuzz/corpus; it writes
EditSessionFuzz/<name> for each session in SESSIONS. The target run with QV_SESSION_VERBOSE=1
prints the commands a file holds and the document after each.

A session is a setup (fixed metrics or the screen's fonts, the text width), the parts of the
starting document and a list of commands; each command is a tuple of its kind and its arguments.
Item numbers and offsets are taken modulo the document's items and the item's offsets by the
target, as its bytes are."""
import os

# The order of the target's tables; an index into one picks its entry.
WORDS = ['a', 'Xy', ' ', ', ', 'word ', 'Žluťoučký kůň', 'жук ', 'Ελλάδα', 'שלום', 'مرحبا', 'नमस्ते', 'ภาษา',
         '漢字かな', '한국어', '😀👍🏽', 'é']
FIND = ['a', 'word', 'Žlu', 'жук', 'e', ' ', 'Xy']
REPLACE = ['', 'b', 'WORD', 'ф', '漢', 'ab cd']
EDIT_KEYS = ['enter', 'shift+enter', 'backspace', 'ctrl+backspace', 'delete', 'ctrl+delete', 'tab', 'escape']
CARET_KEYS = ['left', 'right', 'up', 'down', 'home', 'end', 'page up', 'page down']
CLIPBOARD = ['ctrl+c', 'ctrl+x', 'ctrl+v', 'shift+delete', 'shift+insert', 'paste rtf', 'paste text', 'paste rvf']
TABLE = ['insert row above', 'insert row below', 'insert column left', 'insert column right', 'delete rows',
         'delete columns', 'merge cells', 'split cells vertically', 'split cells horizontally', 'unmerge cells',
         'cell top', 'cell middle', 'cell bottom', 'cell borders off', 'cell borders on', 'delete table',
         'select table', 'select rows', 'select columns', 'select cell', 'cell colour', 'table colour']
PARTS = ['text', 'scripts', 'bullets', 'numbering', 'pictures', 'line', 'page-break', 'notes', 'table',
         'right-aligned']
WIDTHS = [784, 360, 200, 560]
COMMANDS = 17


def byte_with(*conditions):
    """The first byte for which every condition holds."""
    for b in range(256):
        if all(condition(b) for condition in conditions):
            return b
    raise ValueError('no byte satisfies the conditions')


def encode(command):
    kind, *args = command
    if kind == 'type':
        return [0, WORDS.index(args[0])]
    if kind == 'key':
        return [2, EDIT_KEYS.index(args[0])]
    if kind == 'caret':
        # ('caret', key, shift, ctrl, three times)
        key, shift, ctrl, thrice = (list(args) + [False, False, False])[:4]
        return [3, CARET_KEYS.index(key) | (0x10 if shift else 0) | (0x60 if ctrl else 0) | (0x80 if thrice else 0)]
    if kind == 'place':
        # ('place', item, offset): the caret at the offset of the item (indexes taken modulo the
        # item count and offset range in the target).
        return [4, 0, args[0], args[1]]
    if kind == 'select':
        # ('select', item, offset, item, offset)
        return [4, 1, args[0], args[1], args[2], args[3]]
    if kind == 'select all':
        return [4, 3]
    if kind == 'clipboard':
        return [5, CLIPBOARD.index(args[0])]
    if kind == 'text':
        # ('text', 'bold' | 'italic' | 'underline' | 'strikeout' | 'size' | 'font' | 'colour' |
        # 'script', value index)
        names = ['bold', 'italic', 'underline', 'strikeout', 'size', 'font', 'colour', 'script']
        index = names.index(args[0])
        value = args[1] if len(args) > 1 else 0
        return [6, index + 8 * value] if index >= 4 else [6, index]
    if kind == 'para':
        # ('para', 'align' | 'indent+' | 'indent-' | 'spacing' | 'direction', value index)
        names = ['align', 'indent+', 'indent-', 'spacing', 'direction']
        index = names.index(args[0])
        value = args[1] if len(args) > 1 else 0
        return [7, byte_with(lambda b: b % 5 == index, lambda b: (b >> 3) % (4 if index == 0 else 3) == value)]
    if kind == 'list':
        # ('list', 'bullets' | 'numbering' | 'level' | 'remove') or ('list', 'at', numbered,
        # level)
        if args[0] == 'bullets':
            return [8, 0]
        if args[0] == 'numbering':
            return [8, 1]
        if args[0] == 'at':
            return [8, byte_with(lambda b: b % 5 == 2, lambda b: (b >> 3) % 3 == args[2],
                                 lambda b: bool(b & 0x80) == args[1], lambda b: (b >> 5) & 3 == 0)]
        if args[0] == 'level':
            return [8, byte_with(lambda b: b % 5 == 3, lambda b: bool(b & 8) == (args[1] > 0))]
        return [8, 4]
    if kind == 'insert':
        names = ['picture', 'line', 'page break', 'remove page break', 'footnote', 'endnote', 'hyperlink',
                 'link', 'tab']
        index = names.index(args[0])
        if index == 7:
            # ('insert', 'link', on)
            return [9, byte_with(lambda b: b % 9 == 7, lambda b: bool(b & 0x10) == args[1])]
        return [9, index]
    if kind == 'table':
        # ('table', rows, cols, filled) inserts one; ('table', command) runs a table command
        if isinstance(args[0], int):
            rows, cols, filled = args
            return [10, byte_with(lambda b: b % 4 == 0, lambda b: 1 + (b >> 2) % 4 == rows,
                                  lambda b: 1 + (b >> 4) % 3 == cols, lambda b: bool(b & 0x80) == filled)]
        return [10, 1, TABLE.index(args[0])]
    if kind == 'cell':
        # ('cell', row, col) clicks into a cell of the first table; ('cell', 'out', item, offset)
        # clicks out of the cells
        if args[0] == 'out':
            return [11, 0, args[1], args[2]]
        return [11, 1, 0, args[0], args[1]]
    if kind in ('find', 'replace', 'replace all'):
        op = ['find', 'replace', 'replace all'].index(kind)
        find = FIND.index(args[0])
        replace = REPLACE.index(args[1]) if len(args) > 1 else 0
        up = len(args) > 2 and args[2] == 'up'
        return [12, byte_with(lambda b: b % 3 == op, lambda b: (b >> 2) % len(FIND) == find,
                              lambda b: (b >> 5) % len(REPLACE) == replace, lambda b: bool(b & 0x80) == up)]
    if kind == 'undo':
        return [13]
    if kind == 'redo':
        return [14]
    if kind == 'case':
        return [15]
    if kind == 'input method':
        return [16, WORDS.index(args[0])]
    raise ValueError('unknown command %r' % (command,))


def session(fixed, width, parts, commands):
    out = [(1 if fixed else 0) | (WIDTHS.index(width) << 1)]
    bits = 0
    for part in parts:
        bits |= 1 << PARTS.index(part)
    out += [bits & 0xFF, bits >> 8]
    for command in commands:
        out += encode(command)
    return bytes(out)


ALL = PARTS

SESSIONS = {
    # Typing in every script with the editing and caret keys, Undo and Redo between them.
    'typing': (True, 784, ALL, [
        ('place', 0, 3), ('type', 'word '), ('type', 'Žluťoučký kůň'), ('key', 'enter'), ('type', 'жук '),
        ('type', 'Ελλάδα'), ('key', 'shift+enter'), ('type', 'שלום'), ('type', 'مرحبا'), ('key', 'backspace'),
        ('caret', 'left', False, False, True), ('key', 'delete'), ('type', 'नमस्ते'), ('type', 'ภาษา'),
        ('input method', '漢字かな'), ('type', '한국어'), ('type', '😀👍🏽'), ('type', 'é'), ('key', 'ctrl+backspace'),
        ('undo',), ('undo',), ('redo',), ('caret', 'home'), ('caret', 'right', True, False, True),
        ('type', 'Xy'), ('caret', 'down', True), ('key', 'delete'), ('undo',), ('caret', 'end', False, True),
        ('caret', 'up', False, False, True), ('key', 'enter'), ('key', 'tab'), ('type', ', '),
        ('caret', 'page down'), ('caret', 'page up', True), ('key', 'escape'), ('caret', 'right', False, True),
        ('key', 'ctrl+delete'), ('undo',), ('redo',), ('redo',),
    ]),
    # The formatting, paragraph and list commands of the tool bars over selections.
    'formatting': (True, 360, ['text', 'scripts', 'bullets', 'numbering'], [
        ('select', 0, 1, 0, 9), ('text', 'bold'), ('text', 'italic'), ('text', 'underline'), ('undo',),
        ('text', 'size', 3), ('text', 'font', 1), ('text', 'colour', 1), ('text', 'script', 2), ('type', 'a'),
        ('select', 1, 0, 3, 2), ('para', 'align', 1), ('para', 'indent+'), ('para', 'indent+'),
        ('para', 'indent-'), ('para', 'spacing', 2), ('para', 'direction', 2), ('para', 'align', 3),
        ('undo',), ('redo',), ('place', 2, 1), ('list', 'bullets'), ('list', 'level', 1), ('list', 'numbering'),
        ('list', 'at', True, 2), ('list', 'level', -1), ('list', 'remove'), ('undo',), ('select', 4, 0, 9, 3),
        ('list', 'numbering'), ('list', 'numbering'), ('select', 0, 0, 2, 5), ('case',), ('case',),
        ('text', 'strikeout'), ('text', 'bold'), ('undo',), ('undo',),
    ]),
    # Copy, cut and paste by keys and by Paste Special, of text, lists, pictures and notes.
    'clipboard': (True, 784, ['text', 'bullets', 'pictures', 'notes'], [
        ('select', 0, 2, 1, 4), ('clipboard', 'ctrl+c'), ('place', 5, 3), ('clipboard', 'ctrl+v'),
        ('select', 7, 0, 9, 1), ('clipboard', 'ctrl+x'), ('place', 2, 1), ('clipboard', 'shift+insert'),
        ('undo',), ('clipboard', 'paste rtf'), ('clipboard', 'paste text'), ('clipboard', 'paste rvf'),
        ('select', 12, 0, 14, 3), ('clipboard', 'shift+delete'), ('select', 1, 1, 2, 2), ('clipboard', 'ctrl+v'),
        ('undo',), ('undo',), ('redo',), ('select all',), ('clipboard', 'ctrl+c'), ('place', 3, 0),
        ('clipboard', 'paste rtf'), ('undo',),
    ]),
    # The insert commands: pictures, lines, page breaks, notes, links and tabs.
    'insertions': (True, 560, ['text', 'line', 'page-break', 'notes'], [
        ('place', 0, 5), ('insert', 'picture'), ('type', 'a'), ('insert', 'footnote'), ('insert', 'endnote'),
        ('type', 'Xy'), ('insert', 'tab'), ('insert', 'hyperlink'), ('type', ' '), ('undo',),
        ('place', 2, 0), ('insert', 'page break'), ('insert', 'remove page break'), ('place', 5, 0),
        ('insert', 'page break'), ('select', 0, 1, 0, 6), ('insert', 'link', True), ('insert', 'link', False),
        ('undo',), ('place', 0, 2), ('insert', 'line'), ('undo',), ('redo',), ('place', 7, 2),
        ('insert', 'picture'), ('caret', 'left', True), ('type', 'word '), ('undo',), ('undo',),
    ]),
    # Tables: inserted, typed in cell by cell, rows and columns added, merged, split, aligned,
    # bordered and coloured, selected and deleted.
    'tables': (True, 784, ['text', 'table'], [
        ('cell', 1, 1), ('type', 'word '), ('key', 'enter'), ('type', 'жук '), ('table', 'insert row below'),
        ('cell', 0, 0), ('table', 'insert column right'), ('table', 'cell middle'), ('table', 'cell colour'),
        ('table', 'cell borders off'), ('undo',), ('table', 'table colour'), ('table', 'select rows'),
        ('table', 'merge cells'), ('undo',), ('cell', 2, 1), ('table', 'split cells vertically'),
        ('table', 'split cells horizontally'), ('undo',), ('table', 'unmerge cells'), ('table', 'delete columns'),
        ('cell', 'out', 2, 1), ('type', 'a'), ('table', 2, 2, False), ('type', 'a'), ('caret', 'right'),
        ('type', 'Xy'), ('table', 'insert row above'), ('table', 'delete rows'), ('undo',), ('undo',),
        ('cell', 'out', 0, 0), ('table', 1, 3, True), ('table', 'select table'), ('table', 'delete table'),
        ('undo',), ('redo',),
    ]),
    # Find, Replace and Replace All, down and up, in text of several scripts.
    'find-replace': (True, 784, ['text', 'scripts', 'numbering'], [
        ('place', 0, 0), ('find', 'Žlu'), ('replace', 'Žlu', 'WORD'), ('replace', 'Žlu', 'WORD'),
        ('find', 'жук'), ('place', 3, 0), ('replace all', 'e', 'ф'), ('undo',), ('redo',),
        ('replace all', 'a', 'ab cd', 'up'), ('undo',), ('find', 'Xy', '', 'up'), ('replace all', ' ', ''),
        ('undo',),
    ]),
    # A session on the screen's fonts on a narrow page: text wraps, scripts are shaped.
    'screen-narrow': (False, 200, ['text', 'scripts', 'pictures', 'numbering'], [
        ('place', 1, 4), ('type', 'नमस्ते'), ('type', 'مرحبا'), ('key', 'enter'), ('type', 'שלום'),
        ('caret', 'left', True, False, True), ('text', 'bold'), ('caret', 'up'), ('key', 'shift+enter'),
        ('type', '漢字かな'), ('select', 2, 0, 5, 3), ('clipboard', 'ctrl+x'), ('place', 0, 0),
        ('clipboard', 'ctrl+v'), ('para', 'align', 3), ('undo',), ('undo',), ('redo',),
    ]),
}


def main():
    os.makedirs('EditSessionFuzz', exist_ok=True)
    for name, spec in SESSIONS.items():
        with open(os.path.join('EditSessionFuzz', name), 'wb') as f:
            f.write(session(*spec))


if __name__ == '__main__':
    main()
