// The key presses that type a text, as the window system delivers typing.
#pragma once

#include <QString>
#include <Qt>

#include <string>

// Calls press(key, text) for each character of the UTF-8 text (a surrogate pair is one): ASCII
// characters by their Qt keys, others by a key Qt does not know, as a national layout's letters
// come.
template <class Press>
void ForEachTypedKey(const std::string& utf8, Press&& press)
{
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString one(text[i]);
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            one += text[++i];
        const QChar c = one[0];
        press(c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown), one);
    }
}
