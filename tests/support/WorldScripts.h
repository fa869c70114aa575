// Sample text in the world's scripts, split into the letters a reader sees (a letter with its
// marks, a conjunct, a syllable, an emoji sequence, a flag), for the tests that take text through
// layout, painting, printing, the file formats and the keyboard. Each sample is short: a word or
// two that exercise what the script needs (marks, joiners, reordering, shaping, characters beyond
// the basic plane).
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

struct WorldScriptSample {
    const char* Script;
    // The letters, UTF-8, separated by '|'.
    const char* Letters;

    QStringList LetterList() const { return QString::fromUtf8(Letters).split(QLatin1Char('|')); }
    QString Text() const { return LetterList().join(QString()); }
    std::u16string Utf16() const { return Text().toStdU16String(); }
    std::string Utf8() const { return Text().toStdString(); }
    // The UTF-16 position after each letter.
    std::vector<int> LetterEnds() const
    {
        std::vector<int> ends;
        int at = 0;
        for (const QString& letter : LetterList())
            ends.push_back(at += static_cast<int>(letter.size()));
        return ends;
    }
};

inline const std::vector<WorldScriptSample>& WorldScriptSamples()
{
    static const std::vector<WorldScriptSample> samples = {
        // Czech written with combining accents, and a letter with two of them.
        {"Latin with combining accents", "P|r\u030C|i\u0301|l|i|s\u030C| |x\u0303\u0302"},
        {"Greek", "\u039A|\u03B1|\u03BB|\u03B7|\u03BC|\u03B5\u0301|\u03C1|\u03B1"},
        {"Cyrillic", "\u041F|\u0440|\u0438|\u0432|\u0435|\u0442| |\u043C|\u043E|\u0438\u0306"},
        {"Armenian", "\u0532|\u0561|\u0580|\u0587"},
        {"Georgian", "\u10D2|\u10D0|\u10DB|\u10D0|\u10E0|\u10EF|\u10DD|\u10D1|\u10D0"},
        {"Hebrew with points", "\u05E9\u05B8\u05C1|\u05DC|\u05D5\u05B9|\u05DD"},
        {"Arabic with vowel marks", "\u0645\u064E|\u0631|\u062D\u064E|\u0628\u064B|\u0627"},
        {"Devanagari", "\u0928|\u092E|\u0938\u094D\u0924\u0947| |\u0939\u093F|\u0928\u094D\u0926\u0940"},
        {"Bengali", "\u09A8|\u09AE|\u09B8\u09CD\u0995\u09BE|\u09B0"},
        {"Tamil", "\u0BA4|\u0BAE\u0BBF|\u0BB4\u0BCD"},
        {"Thai", "\u0E2A|\u0E27\u0E31|\u0E2A|\u0E14\u0E35| |\u0E17\u0E35\u0E48"},
        {"Lao", "\u0EAA|\u0EB0|\u0E9A|\u0EB2|\u0E8D|\u0E94\u0EB5"},
        {"Tibetan", "\u0F56\u0F7C|\u0F51|\u0F0B|\u0F40\u0FB2\u0F74"},
        {"Khmer", "\u1781\u17D2\u1798\u17C2|\u179A| |\u179F\u17D2\u179A\u17D2\u178F\u17B8"},
        {"Myanmar", "\u1019\u103C|\u1014\u103A|\u1019\u102C"},
        {"Sinhala", "\u0DC1\u0DCA\u200D\u0DBB\u0DD3| |\u0DBD\u0D82|\u0D9A\u0DCF"},
        {"Ethiopic", "\u12A2|\u1275|\u12EE|\u1335|\u12EB"},
        {"Canadian syllabics", "\u14C0|\u1426|\u1403|\u152D|\u140D|\u140F|\u1423"},
        // A letter with a free variation selector is one letter.
        {"Mongolian", "\u182E|\u1823|\u1829|\u182D\u180B|\u1823|\u182F"},
        {"Chinese", "\u4E2D|\u6587|\U00020000|\u5B57"},
        // The voiced mark written as a combining mark.
        {"Japanese", "\u65E5|\u672C|\u8A9E|\u30AB\u3099|\u306A"},
        // Precomposed syllables and one made of conjoining jamo.
        {"Hangul", "\uD55C|\uAD6D|\u1100\u1161\u11A8"},
        {"Emoji", "\U0001F44D\U0001F3FD|\U0001F468\u200D\U0001F469\u200D\U0001F467|\U0001F1E8\U0001F1FF|1\uFE0F\u20E3"},
        {"Variation selectors", "\u263A\uFE0F|\u845B\U000E0100|\u270C\uFE0E"},
    };
    return samples;
}
