// The Bullets and Numbering gallery: its factory presets, seven bulleted and seven numbered list
// styles named "1" to "7", the run-wide presets the user customises, and the dialog.
#pragma once

#include "richtext/ui/BaseRVFrm.h"

#include <array>
#include <memory>

class TRVListInfos;

// Replaces the list styles with the seven bulleted presets: single-byte characters of Symbol,
// Wingdings and Courier (New) at 12 points, and two sets of picture bullets; every one shows
// one level in its sample.
void FillGalleryBulletPresets(TRVListInfos& listStyles);

// Replaces the list styles with the seven numbered presets: nine levels each, numbers in Arial
// at 10 points, counters followed by "." or ")", in parentheses or joined with the counters of
// the higher levels.
void FillGalleryNumberPresets(TRVListInfos& listStyles);

// ---- The gallery

class QComboBox;
class QPushButton;
class QTabWidget;
class TCustomImageList;
class TCustomZozaRizaEdit;
class TRVListInfo;
class TRVOfficeRadioGroup;
class TRVReportHelper;
class TRVSpinEdit;
class TRVStyle;
namespace qv {
class Bitmap;
}

// The unit-wide presets the gallery offers: copies of the factory presets made by the first
// gallery of the run, changed by customising and resetting for the rest of the run.
TRVStyle& GalleryBulletPresets();
TRVStyle& GalleryNumberPresets();
// Forgets the customised presets: the next gallery starts from the factory presets.
void FreeGalleryPresets();

// What the gallery hands back after OK.
struct TRVListGalleryChoice {
    // The list style to apply (the gallery's own, valid while it lives); nullptr for "None".
    const TRVListInfo* ListStyle = nullptr;
    // The document's list style the chosen slot stands for; -1 for none (a new list).
    int ListNo = -1;
    bool UseStartFrom = false;
    int StartFrom = 1;
};

// The Bullets and Numbering gallery: seven bulleted and seven numbered presets drawn as small
// pages, plus "None"; lists the document uses around the selection take the places of presets
// so that they can be continued.
class TfrmRVListGallery : public TfrmRVBase {
    Q_OBJECT
public:
    // The two pages and the numbering choices of cmbNumbering (the codes its items carry).
    enum Page { pgBullets, pgNumbers };
    enum NumberingCode { ncContinue = 1, ncReset = 2, ncNewList = 3 };
    static constexpr int SlotCount = 7;
    static constexpr int SampleWidth = 67;
    static constexpr int SampleHeight = 93;

    explicit TfrmRVListGallery(QWidget* parent = nullptr);
    ~TfrmRVListGallery() override;

    QTabWidget* pc;
    QWidget* ts1;
    QWidget* ts2;
    // Item 0 "None", items 1 to 7 the slots.
    TRVOfficeRadioGroup* rg1;
    TRVOfficeRadioGroup* rg2;
    QPushButton* btnEdit1;
    QPushButton* btnEdit2;
    QPushButton* btnReset;
    QComboBox* cmbNumbering;
    TRVSpinEdit* seStartFrom;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    // The pictures of the bulleted and the numbered page; il3 holds the "None" picture.
    std::unique_ptr<TCustomImageList> il;
    std::unique_ptr<TCustomImageList> il2;
    std::unique_ptr<TCustomImageList> il3;
    std::unique_ptr<TRVReportHelper> helper;
    // The list styles shown on the two pages, one per slot.
    std::unique_ptr<TRVStyle> RVStyle1;
    std::unique_ptr<TRVStyle> RVStyle2;
    // The factory presets of the two pages.
    std::unique_ptr<TRVStyle> rvsTemplate1;
    std::unique_ptr<TRVStyle> rvsTemplate2;
    // Where one sample is drawn from.
    std::unique_ptr<TRVStyle> rvstmp;

    // Reads the lists around the selection of the editor holding the caret: each takes a slot
    // of its page, and the list of the selection's last paragraph is shown selected.
    void Init(TCustomZozaRizaEdit& editor);
    // After OK: the selected list style of the active page and what it stands for; no list style
    // for "None".
    TRVListGalleryChoice GetChoice() const;

    // The document list style a slot (0 to 6) of a page stands for; -1 for none.
    int SlotLink(Page page, int slot) const { return m_links[page][slot]; }
    // The start value of the document list in a slot of the numbered page; -1 for none.
    int SlotStartValue(int slot) const { return m_startValues[slot]; }

    // Handlers.
    void rg1Click();
    void rg2Click();
    void cmbNumberingClick();
    void btnEdit1Click();
    void btnEdit2Click();
    void rg2DblClickItem();
    void btnResetClick();

    // Draws list style listNo of rvStyle as a small page of three two-line paragraphs into the
    // bitmap (67 x 93); a list style without levels leaves the window colour.
    // A sample drawn before in the run from an equal list style is copied, not drawn again.
    void DrawSample(qv::Bitmap& bitmap, int listNo, const TRVStyle& rvStyle);
    // Forgets the samples drawn so far: each is drawn again when next needed.
    static void ForgetDrawnSamples();
    // A list style of the document met at item itemNo (its start value counts only from
    // firstCountedItemNo on) takes a slot of its page unless it has one; with setShown that
    // slot is shown selected.
    void RegisterDocumentList(int itemNo, int firstCountedItemNo, int listNo, int startFrom, bool useStartFrom,
        bool setShown);
    void PutDocumentList(Page page, int slot, int listNo, int startFrom);
    // The Customize List dialog for the slot of that item (nothing for "None"); after OK the
    // edited list becomes the preset of that slot on the page of its kind and the gallery closes
    // with OK.
    void CustomizePreset(TRVStyle& rvStyle, int item);
    // The bullet characters of the factory presets.
    void SetBulletCharacters();

    void Localize() override;

private:
    TRVOfficeRadioGroup* Group(Page page) const { return page == pgBullets ? rg1 : rg2; }
    TRVStyle& PageStyle(Page page) const { return page == pgBullets ? *RVStyle1 : *RVStyle2; }
    TCustomImageList& PageImages(Page page) const { return page == pgBullets ? *il : *il2; }
    Page ActivePage() const;
    // Draws the slot's sample again and puts it in the page's picture list.
    void RedrawSlot(Page page, int slot);
    void UpdateResetButton(Page page);
    void AddNumberingItem(NumberingCode code);
    int NumberingCodeSelected() const;

    std::array<std::array<int, SlotCount>, 2> m_links;
    std::array<int, SlotCount> m_startValues;
    Page m_shownPage = pgBullets;
    int m_shownSlot = -1;
    // The style sheet of the document Init read; nullptr before.
    const TRVStyle* m_documentStyle = nullptr;
    // The canvas the samples are formatted on.
    std::unique_ptr<qv::Bitmap> m_formatBitmap;
};
