// The frame of the screenshot programs: `<program> <folder>` makes the folder, runs the shots
// into it with the application standing, and reports an exception instead of dying of it.
#pragma once

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <exception>
#include <functional>

// 0 when `shoot` took and checked every picture, 1 when it did not or raised, 2 without a folder.
inline int RunShots(int argc, char** argv, const std::function<bool(const QDir&)>& shoot)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    try {
        return shoot(folder) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
