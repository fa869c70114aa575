"""C++ source text as the checks of scripts/ read it: the code without its comments and literals."""
import re


def strip(source, blank=False):
    """The source without comments, string and character literals: a comment becomes a space and a
    literal its empty pair of quotes. With blank, every character of theirs but the line ends (and
    a literal's quotes) becomes a space instead, so that offsets and lines stay the source's."""
    def raw(m):
        return re.sub(r'[^\n]', ' ', m.group(0)) if blank else '""'

    source = re.sub(r'R"(\w*)\((.*?)\)\1"', raw, source, flags=re.S)
    out = []
    i, n = 0, len(source)
    while i < n:
        c = source[i]
        if source.startswith('//', i):
            j = source.find('\n', i)
            j = n if j < 0 else j
            if blank:
                out.append(' ' * (j - i))
            i = j
        elif source.startswith('/*', i):
            j = source.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', source[i:j]) if blank else ' ')
            i = j
        elif c in '"\'':
            j = i + 1
            while j < n and source[j] != c and source[j] != '\n':
                j += 2 if source[j] == '\\' else 1
            j = min(j, n)
            out.append(c + ' ' * (j - i - 1) + source[j:j + 1] if blank else c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)
