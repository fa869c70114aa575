// The messages Qt prints (warnings and the like) while a collector lives, for tests that check
// that a path prints none.
#pragma once

#include <QString>
#include <QtGlobal>

#include <string>
#include <string_view>
#include <vector>

class QtMessages {
public:
    QtMessages()
    {
        Current() = this;
        m_previous = qInstallMessageHandler(&Handle);
    }
    ~QtMessages()
    {
        qInstallMessageHandler(m_previous);
        Current() = nullptr;
    }
    QtMessages(const QtMessages&) = delete;
    QtMessages& operator=(const QtMessages&) = delete;

    // The messages that contain `part`, in the order they came.
    std::vector<std::string> Containing(std::string_view part) const
    {
        std::vector<std::string> found;
        for (const std::string& m : All)
            if (m.find(part) != std::string::npos)
                found.push_back(m);
        return found;
    }

    std::vector<std::string> All;

private:
    static QtMessages*& Current()
    {
        static QtMessages* current = nullptr;
        return current;
    }
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        if (Current())
            Current()->All.push_back(message.toStdString());
    }
    QtMessageHandler m_previous = nullptr;
};
