// Qt's drag events handed to a drop target: key states, points and allowed effects in, the
// chosen effect out as the accepted action, our own dragged object recognised, other programs'
// data read by the clipboard's rules, and refusals of effects the drag does not allow.
#include "platform/DragDrop.h"

#include <QDropEvent>
#include <QMimeData>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Records each call and answers a fixed effect.
class RecordingTarget : public qv::DropTargetCallbacks {
public:
    std::optional<int> Answer; // none: leave the effect as the call brought it
    std::string Calls;
    int KeyState = -1, X = 0, Y = 0, Allowed = -1;
    qv::DataObject* Data = nullptr;
    std::string Text;

    void DragEnter(qv::DataObject& data, int keyState, int x, int y, int& effect) override
    {
        Record("enter", &data, keyState, x, y, effect);
    }
    void DragOver(int keyState, int x, int y, int& effect) override { Record("over", nullptr, keyState, x, y, effect); }
    void DragLeave() override { Calls += "leave "; }
    void Drop(qv::DataObject& data, int keyState, int x, int y, int& effect) override
    {
        Record("drop", &data, keyState, x, y, effect);
    }

private:
    void Record(const char* call, qv::DataObject* data, int keyState, int x, int y, int& effect)
    {
        Calls += std::string(call) + " ";
        Data = data;
        KeyState = keyState;
        X = x;
        Y = y;
        Allowed = effect;
        if (data) {
            qv::StgMedium medium;
            if (data->GetData(qv::RequestFor(qv::CF_UNICODETEXT), medium) == qv::S_OK)
                Text = medium.Data;
        }
        if (Answer)
            effect = *Answer;
    }
};

// A data object that offers nothing; it stands for a drag of our own.
class OwnObject : public qv::DataObject {
public:
    qv::HRESULT GetData(const qv::FormatEtc&, qv::StgMedium&) override { return qv::DV_E_FORMATETC; }
    qv::HRESULT GetDataHere(const qv::FormatEtc&, qv::StgMedium&) override { return qv::DV_E_FORMATETC; }
    qv::HRESULT QueryGetData(const qv::FormatEtc&) override { return qv::DV_E_FORMATETC; }
    qv::HRESULT GetCanonicalFormatEtc(const qv::FormatEtc&, qv::FormatEtc&) override { return qv::E_NOTIMPL; }
    qv::HRESULT SetData(const qv::FormatEtc&, const qv::StgMedium&) override { return qv::E_NOTIMPL; }
    qv::HRESULT EnumFormatEtc(int, std::unique_ptr<qv::FormatEnumerator>& result) override
    {
        result.reset();
        return qv::E_NOTIMPL;
    }
};

} // namespace

TEST(DragDropTest, DragEventsReachTheTargetAndTakeItsEffect)
{
    QMimeData mime;
    mime.setText("ab");
    struct Case {
        QEvent::Type type;
        Qt::DropActions actions;
        Qt::KeyboardModifiers modifiers;
        Qt::MouseButtons buttons;
        std::optional<int> answer;
        int keyState;
        int allowed;
        bool accepted;
        Qt::DropAction action;
    } cases[] = {
        {QEvent::DragEnter, Qt::CopyAction | Qt::MoveAction, Qt::NoModifier, Qt::LeftButton, qv::DROPEFFECT_MOVE,
            qv::MK_LBUTTON, qv::DROPEFFECT_COPY | qv::DROPEFFECT_MOVE, true, Qt::MoveAction},
        {QEvent::DragEnter, Qt::CopyAction | Qt::MoveAction, Qt::ControlModifier, Qt::LeftButton, qv::DROPEFFECT_COPY,
            qv::MK_LBUTTON | qv::MK_CONTROL, qv::DROPEFFECT_COPY | qv::DROPEFFECT_MOVE, true, Qt::CopyAction},
        {QEvent::DragEnter, Qt::CopyAction, Qt::NoModifier, Qt::LeftButton, qv::DROPEFFECT_NONE, qv::MK_LBUTTON,
            qv::DROPEFFECT_COPY, false, Qt::IgnoreAction},
        {QEvent::DragMove, Qt::LinkAction, Qt::ShiftModifier, Qt::LeftButton, qv::DROPEFFECT_LINK,
            qv::MK_LBUTTON | qv::MK_SHIFT, qv::DROPEFFECT_LINK, true, Qt::LinkAction},
        {QEvent::DragMove, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::NoModifier, Qt::RightButton,
            std::nullopt, qv::MK_RBUTTON, 7, false, Qt::IgnoreAction}, // several effects are no choice
        {QEvent::Drop, Qt::CopyAction, Qt::NoModifier, Qt::NoButton, qv::DROPEFFECT_COPY, 0, qv::DROPEFFECT_COPY,
            true, Qt::CopyAction},
        // A move the drag did not offer is refused, so that its source deletes nothing.
        {QEvent::Drop, Qt::CopyAction | Qt::LinkAction, Qt::NoModifier, Qt::NoButton, qv::DROPEFFECT_MOVE, 0,
            qv::DROPEFFECT_COPY | qv::DROPEFFECT_LINK, false, Qt::IgnoreAction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + "/" + std::to_string(c.actions.toInt()));
        RecordingTarget target;
        target.Answer = c.answer;
        std::unique_ptr<QDropEvent> event;
        const QPoint at(12, 34);
        if (c.type == QEvent::DragEnter)
            event = std::make_unique<QDragEnterEvent>(at, c.actions, &mime, c.buttons, c.modifiers);
        else if (c.type == QEvent::DragMove)
            event = std::make_unique<QDragMoveEvent>(at, c.actions, &mime, c.buttons, c.modifiers);
        else
            event = std::make_unique<QDropEvent>(QPointF(at), c.actions, &mime, c.buttons, c.modifiers);
        ASSERT_TRUE(qv::DeliverDropEvent(*event, target));
        EXPECT_EQ(target.KeyState, c.keyState);
        EXPECT_EQ(target.Allowed, c.allowed);
        EXPECT_EQ(target.X, 12);
        EXPECT_EQ(target.Y, 34);
        // Another program's text is read as Unicode text, with its zero unit.
        EXPECT_EQ(target.Text, c.type == QEvent::DragMove ? "" : std::string("a\0b\0\0\0", 6));
        EXPECT_EQ(event->isAccepted(), c.accepted);
        EXPECT_EQ(event->dropAction(), c.action);
    }

    // Leaving is passed on; other events are not the target's.
    RecordingTarget target;
    QDragLeaveEvent leave;
    EXPECT_TRUE(qv::DeliverDropEvent(leave, target));
    QEvent other(QEvent::MouseMove);
    EXPECT_FALSE(qv::DeliverDropEvent(other, target));
    EXPECT_EQ(target.Calls, "leave ");
}

TEST(DragDropTest, OurOwnDragHandsTheTargetTheObjectItDrags)
{
    OwnObject own;
    std::unique_ptr<QMimeData> mime = qv::MimeDataFromObject(own);
    RecordingTarget target;
    target.Answer = qv::DROPEFFECT_COPY;
    QDropEvent drop(QPointF(1, 2), Qt::CopyAction, mime.get(), Qt::NoButton, Qt::NoModifier);
    ASSERT_TRUE(qv::DeliverDropEvent(drop, target));
    EXPECT_EQ(target.Data, &own);
    EXPECT_TRUE(drop.isAccepted());
}
