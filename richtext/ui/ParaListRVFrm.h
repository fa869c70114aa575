// The Customize List dialog: a list style edited level by level, each level's number format in
// its display form (ListFormat.h).
#pragma once

#include "richtext/ui/BaseRVFrm.h"
#include "richtext/ui/ListFormat.h"

#include "platform/Dialogs.h"
#include "platform/Graphics.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace qv {
class Canvas;
}
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class TRVImageBox;
class TRVListInfo;
class TRVListLevel;
class TRVOfficeRadioGroup;
class TRVSpinEdit;
class TRVStyle;
class TZozaRiza;

// One of the six bullet choices: a character in a font, 8-bit or UTF-16.
struct TBulletCharacter {
    qv::TFont Font;
    std::string AnsiText;
    std::u16string UnicodeText;
    bool IsUnicode = false;
};

// The six bullet choices of the dialog: made with their first values when first asked for, they
// keep what the user changes for the rest of the run.
std::array<TBulletCharacter, 6>& BulletCharacters();
// Puts the six choices back to their first values.
void ResetBulletCharacters();

class TfrmRVParaList : public TfrmRVBase {
    Q_OBJECT
public:
    explicit TfrmRVParaList(QWidget* parent = nullptr);
    ~TfrmRVParaList() override;

    QGroupBox* gbLevels;
    QListWidget* lstLevels;
    QLabel* lblLevelCount;
    TRVSpinEdit* seLevels;
    QGroupBox* gbListProperties;
    QLabel* lblNumber;
    // 0 bullet, 1 "1, 2, 3, ...", 2 "I, II, III, ...", 3 "i, ii, iii, ...", 4 "A, B, C, ...",
    // 5 "a, b, c, ...", 6 image.
    QComboBox* cmbNumbers;
    // Pages: 0 bullet, 1 number, 2 image, 3 other kinds.
    QStackedWidget* nb;
    TRVOfficeRadioGroup* rgBullet;
    QPushButton* btnFont;
    QPushButton* btnBullet;
    QGroupBox* gbNumber;
    QLabel* lblNumFormat;
    QLineEdit* txtNumbers;
    QComboBox* cmbLevel;
    QPushButton* btnInsert;
    QPushButton* btnNumberFont;
    QLabel* lblStartAt;
    TRVSpinEdit* seStartAt;
    TRVImageBox* img;
    QPushButton* btnImage;
    QGroupBox* gbListTextPos;
    // 0 align left, 1 align right, 2 centre.
    QComboBox* cmbMarkerAlign;
    QLabel* lblAt;
    TRVSpinEdit* seMarkerIndent;
    QGroupBox* gbTextPos;
    QLabel* lblLI;
    TRVSpinEdit* seLeftIndent;
    QLabel* lblFI;
    TRVSpinEdit* seFirstIndent;
    QLabel* lblFLI;
    QCheckBox* cbOneLevelPreview;
    QGroupBox* gbPreview;
    TZozaRiza* rv;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    // The style sheet holding the edited list style as its only list style.
    std::unique_ptr<TRVStyle> rvs;
    // The sample's style sheet.
    std::unique_ptr<TRVStyle> rvs2;
    qv::TFontDialog fd;

    // Loads a copy of the list style (one default level when it has none).
    void Init(const TRVListInfo& listStyle);
    // The edited list style, every level it holds, with OneLevelPreview from the check box.
    void GetListStyle(TRVListInfo& listStyle) const;
    // The edited list style.
    TRVListInfo& EditedList() const;
    // The level selected in the level list; -1 for none.
    int SelectedLevel() const;

    // Handlers.
    void lstLevelsClick();
    void seLevelsChange();
    void cmbNumbersClick();
    void rgBulletClick();
    void rgBulletCustomDraw(int index, qv::Canvas& canvas, const qv::TRect& rect, bool& doDefault);
    void btnFontClick();
    void btnBulletClick();
    void txtNumbersChange();
    void cmbLevelClick();
    void btnInsertClick();
    void btnNumberFontClick();
    void seStartAtChange();
    void btnImageClick();
    void cmbMarkerAlignClick();
    void seMarkerIndentChange();
    void seLeftIndentChange();
    void seFirstIndentChange();
    void rvJump(int id);

    void SelectLevel(int level);
    void LoadLevel(int level);
    std::string FormatToDisplay(const std::string& format, int level) const
    {
        return ListFormatToDisplay(format, level);
    }
    std::string DisplayToFormat(const std::string& text, int level) const { return ListDisplayToFormat(text, level); }
    void UpdateSample();

    void Localize() override;

protected:
    // The sample was filled while hidden: it is formatted once it can be.
    void showEvent(QShowEvent* event) override;

private:
    TRVListLevel* Level() const;
    void ResetRemembered(int level);
    void ShowNumberFont(const TRVListLevel& level);

    // What a level had before it changed between bullet and numbering kinds.
    std::string m_bulletAnsi;
    std::u16string m_bulletWide;
    std::string m_bulletFontName;
    int m_bulletCharset = -1;
    int m_bulletChoice = 5;
    bool m_bulletIsUnicode = false;
    std::string m_numberFormat = "%0:s.";
    std::string m_numberFontName = "Arial";
    int m_numberCharset = 0;
    bool m_loading = false;
    bool m_rebuilding = false;
};
