// The numeric input of the editor's dialogs: an edit whose text is the number, with up-down
// buttons inside its edge, and the number rules it follows.
#pragma once

#include <QLineEdit>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The number rules of a spin edit, without the widget: limits, rounding, reading and showing.
struct TRVSpinValueRules {
    double MinValue = 0;
    double MaxValue = 1000;
    bool IntegerValue = true;
    int Digits = 2;

    // Limits apply only while MinValue and MaxValue differ by more than 1e-20.
    bool LimitsApply() const;
    // Rounded to an integer (halves to even) with IntegerValue, a value beyond the 64-bit range
    // counting as 0; then brought within the limits when they apply.
    double CheckValue(double value) const;
    // The number in a text (blanks around it allowed, the locale's decimal separator or "."),
    // unclamped; nothing for a blank text or one that is not a number.
    std::optional<double> Parse(std::string_view text) const;
    // What a text reads as: its number, or CheckValue(0) when it has none.
    double ValueOf(std::string_view text) const;
    // The text that shows a value: the general form with IntegerValue or Digits 0 (at most 15
    // significant digits), else fixed with Digits decimals.
    std::string Format(double value) const;
    // Whether a typed character is taken: the decimal separator unless IntegerValue, "+", "-",
    // digits, control characters except carriage return (Delete, 127, among them); with the
    // editor disabled only control characters other than Backspace, Delete and carriage return.
    bool IsValidChar(char16_t ch, bool editorEnabled) const;
};

// The up-down buttons of a spin edit: 15 by 17 pixels at creation, the up half above the down
// half, drawn as classic scroll buttons.
class TRVUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TRVUpDown(QWidget* parent = nullptr);

    // Raised for a click with the step of the half clicked: +1 up, -1 down.
    std::function<void(int step)> OnDeltaPos;
    // Raised before a press is handled (the spin edit takes the focus then).
    std::function<void()> OnPress;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int m_pressed = 0; // +1 while the up half is held, -1 for the down half
};

// A spin edit. It keeps no number of its own: Value reads the text and a blank text is the
// mixed state (Indeterminate). Values a caller fills in are shown as they are; the limits
// apply to what the user types or steps, when the field is left, and before the dialog
// closes with OK (DoExit).
class TRVSpinEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TRVSpinEdit(QWidget* parent = nullptr);

    double MinValue() const { return m_rules.MinValue; }
    void SetMinValue(double value) { m_rules.MinValue = value; }
    double MaxValue() const { return m_rules.MaxValue; }
    void SetMaxValue(double value) { m_rules.MaxValue = value; }
    double Increment() const { return m_increment; }
    void SetIncrement(double value) { m_increment = value; }
    bool IntegerValue() const { return m_rules.IntegerValue; }
    void SetIntegerValue(bool value) { m_rules.IntegerValue = value; }
    int Digits() const { return m_rules.Digits; }
    void SetDigits(int value) { m_rules.Digits = value; }
    bool EditorEnabled() const { return m_editorEnabled; }
    void SetEditorEnabled(bool value);
    const TRVSpinValueRules& Rules() const { return m_rules; }

    // The text as a number, never clamped; CheckValue(0) when blank or not a number.
    double Value() const;
    // Shows a value a caller fills in: rounded with IntegerValue, not clamped.
    void SetValue(double value);
    // True when the text holds only blanks.
    bool Indeterminate() const;
    // True empties the text; false shows CheckValue(0) when the text is empty.
    void SetIndeterminate(bool value);
    // Value rounded to an integer, halves to even; 0 for a value beyond the 64-bit range.
    std::int64_t GetRoundedValue() const;
    double CheckValue(double value) const { return m_rules.CheckValue(value); }

    // One user step of `count` increments: Value + count × Increment, clamped and shown (also
    // from a blank or unreadable text). On a read-only edit it only beeps.
    void Step(int count);
    // The handling of leaving the field: a blank text stays blank; a text the user changed is
    // rewritten, clamped and rounded, to what it reads as (a text that is no number reads as
    // CheckValue(0)); a value filled in by a caller and not touched stays as it is.
    void DoExit();

    TRVUpDown* UpDown() const { return m_upDown; }
    // Height of the font's text plus its frame: the least height of the edit.
    int GetMinHeight() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ShowValue(double value);
    void ResizeButton();
    void SetEditRect();

    TRVSpinValueRules m_rules;
    double m_increment = 1;
    bool m_editorEnabled = true;
    // Set once the user typed, pasted or stepped since a caller last filled the field.
    bool m_userChanged = false;
    TRVUpDown* m_upDown;
};
