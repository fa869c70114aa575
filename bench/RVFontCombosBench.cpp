// A refill of the Font dialog's script box as the screen's font list grows from 10^2 to 10^4
// faces: the box asks the list about one face only, so the time stays flat. Qt's way of
// listing the scripts of one face (a combo box of QFontDatabase's writing systems of a family) is
// timed in the same run.
#include "platform/FontListTestDouble.h"
#include "platform/Graphics.h"
#include "richtext/ui/RVFontCombos.h"

#include "Ratio.h"

#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRefills = 2000;
constexpr int kRounds = 7;

const std::vector<qv::FontScriptEntry> kScripts
    = {{qv::ANSI_CHARSET, "Western"}, {qv::EASTEUROPE_CHARSET, "Central European"}, {qv::RUSSIAN_CHARSET, "Cyrillic"},
        {qv::GREEK_CHARSET, "Greek"}, {qv::TURKISH_CHARSET, "Turkish"}, {qv::BALTIC_CHARSET, "Baltic"}};

template <class Work> double BestSeconds(Work work)
{
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const auto from = Clock::now();
        for (int i = 0; i < kRefills; ++i)
            work(i);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - from).count() / kRefills);
    }
    return best;
}

// The script box refilled for two faces in turn among `faces` installed ones.
double RefillScripts(int faces)
{
    qv::FakeFontList fonts;
    for (int i = 0; i < faces; ++i)
        fonts.AddTrueTypeFace("Face " + std::to_string(i), kScripts);
    qv::ScopedFontList use(fonts);
    TRVFontCharsetComboBox box;
    box.SetAddDefaultCharset(true);
    const QString first = "Face " + QString::number(faces / 3);
    const QString second = "Face " + QString::number(faces - 1);
    return BestSeconds([&](int i) { box.SetFontName(i % 2 ? first : second); });
}

// The same list made by Qt for an installed family.
double RefillQt(const QString& family)
{
    QComboBox box;
    return BestSeconds([&](int) {
        QStringList names;
        for (QFontDatabase::WritingSystem system : QFontDatabase::writingSystems(family))
            names.push_back(QFontDatabase::writingSystemName(system));
        names.sort(Qt::CaseInsensitive);
        box.clear();
        box.addItems(names);
        box.addItem("(Default)");
        box.setCurrentIndex(0);
    });
}

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString family = QFontDatabase::families().value(0);
    RefillScripts(100);
    RefillQt(family);
    std::printf("%8s %16s %16s  %s\n", "faces", "script box [us]", "Qt list [us]", "ours/peer");
    double first = 0;
    double last = 0;
    for (int faces : {100, 1000, 10000}) {
        const double ours = RefillScripts(faces);
        const double peer = RefillQt(family);
        if (faces == 100)
            first = ours;
        last = ours;
        std::printf("%8d %16.2f %16.2f  %s\n", faces, ours * 1e6, peer * 1e6, Ratio(ours, peer).c_str());
    }
    std::printf("script box refill at 10^4 faces / at 10^2 faces: %.2f (flat is 1)\n", last / first);
    return 0;
}
