// Message boxes and file dialogs on Qt, and the provider switch that tests use.
#include "platform/Dialogs.h"
#include "platform/DialogsTestDouble.h"

#include "platform/Bitmap.h"
#include "platform/Exception.h"
#include "platform/FontList.h"
#include "platform/Printer.h"
#include "platform/QtConvert.h"
#include "platform/Rtl.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace qv {

namespace {

// Routes every dialog request through one current provider: Qt's dialogs by default, or the one a
// ScopedDialogProvider puts in place. The free functions and the Execute methods call Dialogs(),
// and the scripted provider answers the same calls from queues. Guarded runs handlers and turns
// their exceptions into error boxes, using shared bookkeeping of deliveries, shown origins and
// waiting errors so that one failing origin does not flood the user. The filter helpers translate
// "description|patterns" lists for Qt and complete the names given for saving.
struct ButtonMap {
    MsgDlgButton button;
    QMessageBox::StandardButton qt;
    int result;
};

// ORDER: the order in which the buttons stand in a box.
constexpr ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
    {mbAll, QMessageBox::YesAll, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
};

QString Caption(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning:
        return QString::fromUtf8("Varování");
    case MsgDlgType::Error:
        return QString::fromUtf8("Chyba");
    case MsgDlgType::Information:
        return QString::fromUtf8("Informace");
    case MsgDlgType::Confirmation:
        return QString::fromUtf8("Potvrzení");
    case MsgDlgType::Custom:
        break;
    }
    return QApplication::applicationName();
}

QMessageBox::Icon BoxIcon(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning:
        return QMessageBox::Warning;
    case MsgDlgType::Error:
        return QMessageBox::Critical;
    case MsgDlgType::Information:
        return QMessageBox::Information;
    case MsgDlgType::Confirmation:
        return QMessageBox::Question;
    case MsgDlgType::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

// The escape answer of a box: Cancel, else No, else OK, else Cancel as a plain result.
int EscapeResult(MsgDlgButtons buttons)
{
    // The order of the tests is the priority: Yes, No and Cancel together give mrCancel, Yes and
    // No alone give mrNo.
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbNo)
        return mrNo;
    if (buttons & mbOK)
        return mrOk;
    return mrCancel;
}

// A default extension without the "*." or "." it may be given with.
std::string BareExtension(std::string ext)
{
    // Strips every leading star and dot, so "*.txt" and ".txt" both give "txt", and "*.*" gives an
    // empty extension.
    while (!ext.empty() && (ext.front() == '*' || ext.front() == '.'))
        ext.erase(ext.begin());
    return ext;
}

// The picture of a file for a dialog's preview, read by the platform's own readers (the ones
// the documents use); an empty image for a file they cannot read or draw.
QImage PreviewImage(const QString& path)
{
    // Lower case lets "PHOTO.JPG" reach the jpg reader. The reader is chosen by the suffix alone,
    // and a suffix not listed below gives no preview.
    const QString ext = QFileInfo(path).suffix().toLower();
    const std::string file = QStringToUtf8(path);
    // A damaged or half-written file makes a reader throw; the exception must not escape into the
    // signal handler that asks for the preview, so it ends as an empty image.
    try {
        if (ext == "bmp") {
            Bitmap bitmap;
            bitmap.LoadFromFile(file);
            return bitmap.Image();
        }
        if (ext == "jpg" || ext == "jpeg") {
            JpegImage jpeg;
            jpeg.LoadFromFile(file);
            return jpeg.ToBitmap().Image();
        }
        if (ext == "png") {
            PngImage png;
            png.LoadFromFile(file);
            return png.Pixels().Flattened(clWhite).Image();
        }
        if (ext == "ico") {
            Icon icon;
            icon.LoadFromFile(file);
            return icon.Pixels().Flattened(clWhite).Image();
        }
    } catch (const std::exception&) {
    }
    return QImage();
}

// Adds a preview pane to the right of a Qt file dialog that shows the selected picture.
void AddPicturePreview(QFileDialog& dialog)
{
    // Only Qt's own dialog has this grid layout, so the caller sets DontUseNativeDialog first;
    // without a grid the dialog simply goes without a preview.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return;
    auto* preview = new QLabel(&dialog);
    preview->setObjectName("picturePreview");
    preview->setFixedSize(160, 160);
    preview->setAlignment(Qt::AlignCenter);
    preview->setFrameShape(QFrame::StyledPanel);
    // columnCount() is one past the last column, which puts the pane in a new column on the right,
    // beside the file list in row 1.
    grid->addWidget(preview, 1, grid->columnCount(), 1, 1);
    // Passing the label as context object ends the connection when the label is destroyed, so the
    // lambda never uses a dead pointer.
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
        QImage image = PreviewImage(path);
        if (image.isNull()) {
            preview->clear();
            return;
        }
        // Only larger pictures are scaled, keeping their proportions: 320 by 160 becomes 160 by
        // 80, while a 16 by 16 icon is shown at its own size.
        if (image.width() > preview->width() || image.height() > preview->height())
            image = image.scaled(preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        preview->setPixmap(QPixmap::fromImage(image));
    });
}

class QtDialogs : public DialogProvider {
public:
    int MessageDlg(const std::string& text, MsgDlgType type, MsgDlgButtons buttons) override
    {
        return Show(text, Caption(type), type, buttons);
    }

    int MessageBox(const std::string& text, const std::string& caption, MsgDlgType type, MsgDlgButtons buttons) override
    {
        return Show(text, QString::fromStdString(caption), type, buttons);
    }

    // Shared by both message calls, which differ only in where the caption comes from. Runs the
    // box modally and turns the button clicked back into an mr result through kButtons.
    static int Show(const std::string& text, const QString& caption, MsgDlgType type, MsgDlgButtons buttons)
    {
        // A set with none of the known buttons would open a box without an answer, so it becomes a
        // plain OK box.
        if ((buttons & (mbYes | mbNo | mbOK | mbCancel | mbAbort | mbRetry | mbIgnore | mbAll | mbNoToAll | mbYesToAll)) == 0)
            buttons = mbOK;
        QMessageBox box(BoxIcon(type), caption, QString::fromStdString(text), QMessageBox::NoButton,
            QApplication::activeWindow());
        QAbstractButton* escape = nullptr;
        int escapeResult = EscapeResult(buttons);
        for (const ButtonMap& entry : kButtons) {
            if (!(buttons & entry.button))
                continue;
            QPushButton* button = box.addButton(entry.qt);
            // The escape button must be one that is really in the box. For Abort, Retry and Ignore
            // the escape result is mrCancel, no button matches, and Qt is left to find an escape
            // button by itself.
            if (entry.result == escapeResult)
                escape = button;
        }
        if (escape)
            box.setEscapeButton(escape);
        box.exec();
        // No clicked button means the box was closed some other way, and that counts as the escape
        // answer.
        QAbstractButton* clicked = box.clickedButton();
        if (!clicked)
            return escapeResult;
        QMessageBox::StandardButton chosen = box.standardButton(clicked);
        for (const ButtonMap& entry : kButtons) {
            if (entry.qt == chosen)
                return entry.result;
        }
        return escapeResult;
    }

    std::optional<std::string> FileDialog(FileDialogKind kind, const FileDialogOptions& options) override
    {
        QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(options.title));
        const bool save = kind == FileDialogKind::Save || kind == FileDialogKind::SavePicture;
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (kind == FileDialogKind::OpenPicture || kind == FileDialogKind::SavePicture) {
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            AddPicturePreview(dialog);
        }
        // A desktop's own file dialog may report the first entry with the chosen patterns rather
        // than the entry chosen; where entries share their patterns (two HTML dialects, two text
        // encodings) only the toolkit's dialog tells them apart.
        if (FilterPatternsRepeat(options.filter))
            dialog.setOption(QFileDialog::DontUseNativeDialog);
        // QtNameFilters writes one entry for each description and pattern pair, so a position in
        // this list plus one is the filter index of the caller.
        QStringList filters = QString::fromStdString(QtNameFilters(options.filter)).split(";;", Qt::SkipEmptyParts);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // Filter indexes count from 1, Qt's list from 0: index 2 selects filters[1]. Zero or
            // an index past the end leaves Qt's own first choice.
            int index = options.filterIndex - 1;
            if (index >= 0 && index < filters.size())
                dialog.selectNameFilter(filters[index]);
        }
        // A save dialog returns the name as typed: PromptForFileName gives it the chosen filter's
        // extension and asks about an existing file under the name it will have. An open dialog
        // finds a name typed without its extension.
        if (save) {
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        } else {
            const std::string ext = BareExtension(options.defaultExt);
            if (!ext.empty())
                dialog.setDefaultSuffix(QString::fromStdString(ext));
        }
        // The directory is set before the file name, so that a bare name is looked up in it.
        if (!options.initialDir.empty())
            dialog.setDirectory(QDir(QString::fromStdString(options.initialDir)).absolutePath());
        if (!options.fileName.empty())
            dialog.selectFile(QString::fromStdString(options.fileName));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        if (options.chosenFilterIndex) {
            // The selected filter is found again by its text. If Qt reports a text that is not in
            // the list, the index asked for is passed back unchanged.
            const int chosen = filters.indexOf(dialog.selectedNameFilter());
            *options.chosenFilterIndex = chosen >= 0 ? chosen + 1 : options.filterIndex;
        }
        return dialog.selectedFiles().first().toStdString();
    }

    std::optional<TColor> ColorDialog(TColor color, std::array<TColor, 16>& customColors) override
    {
        // Qt keeps the custom colours in static storage shared by all colour dialogs, so they are
        // loaded before the dialog opens. The smaller of the two sizes bounds both copy loops.
        const int count = std::min<int>(QColorDialog::customCount(), int(customColors.size()));
        for (int i = 0; i < count; ++i)
            QColorDialog::setCustomColor(i, ToQColor(customColors[size_t(i)]));
        QColorDialog dialog(ToQColor(color), QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        // Copied back only after OK; a cancelled dialog leaves the caller's custom colours as they
        // were.
        for (int i = 0; i < count; ++i)
            customColors[size_t(i)] = FromQColor(QColorDialog::customColor(i));
        return FromQColor(dialog.selectedColor());
    }

    std::optional<TFont> FontDialog(const TFont& font) override
    {
        QFont initial = ToQFont(font);
        // Qt refuses point sizes below 1, so a zero or negative size opens the dialog at 1.
        initial.setPointSize(std::max(1, font.GetSize()));
        QFontDialog dialog(initial, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        const QFont chosen = dialog.selectedFont();
        // Starts from the font passed in, so whatever the dialog does not offer keeps its value.
        TFont result = font;
        // The family by its own name, as the font boxes list it, whichever foundry's face was picked.
        result.Name = PlainFamilyName(QStringToAnsi(chosen.family()));
        // pointSize() is -1 for a font sized in pixels; then the size is worked out from the
        // pixels, so 16 pixels at 96 per inch give 16 * 72 / 96 = 12 points.
        result.SetSize(chosen.pointSize() > 0 ? chosen.pointSize() : Round(chosen.pixelSize() * 72.0 / result.PixelsPerInch));
        result.Style = TFontStyles((chosen.bold() ? fsBold : 0) | (chosen.italic() ? fsItalic : 0)
            | (chosen.underline() ? fsUnderline : 0) | (chosen.strikeOut() ? fsStrikeOut : 0));
        return result;
    }

    bool PrintDialog(PrintDialogOptions& options) override
    {
        // The dialog works on the current printer, so the printer, paper and copies the user
        // chooses there stay with the printer object.
        auto* current = dynamic_cast<QtPrinter*>(Printers().CurrentPrinter());
        // Declared outside the expression below so that a printer made here lives until the dialog
        // and the reads after it are done. It is used when the current printer is not a QtPrinter.
        std::unique_ptr<QPrinter> own;
        QPrinter* printer = current ? &current->Device() : (own = std::make_unique<QPrinter>()).get();
        printer->setCopyCount(std::max(1, options.Copies));
        printer->setCollateCopies(options.Collate);
        QPrintDialog dialog(printer, QApplication::activeWindow());
        QAbstractPrintDialog::PrintDialogOptions offered = QAbstractPrintDialog::PrintToFile
            | QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize;
        // Selection and page range are offered only when the caller can print them.
        if (options.AllowSelection)
            offered |= QAbstractPrintDialog::PrintSelection;
        if (options.AllowPages)
            offered |= QAbstractPrintDialog::PrintPageRange;
        dialog.setOptions(offered);
        dialog.setMinMax(std::max(1, options.MinPage), std::max(options.MinPage, options.MaxPage));
        dialog.setFromTo(options.FromPage, options.ToPage);
        switch (options.Range) {
        case PrintRange::Selection: dialog.setPrintRange(QAbstractPrintDialog::Selection); break;
        case PrintRange::Pages: dialog.setPrintRange(QAbstractPrintDialog::PageRange); break;
        case PrintRange::All: dialog.setPrintRange(QAbstractPrintDialog::AllPages); break;
        }
        // Cancel returns before any option is written, so the caller's options stay as they were.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        switch (dialog.printRange()) {
        case QAbstractPrintDialog::Selection: options.Range = PrintRange::Selection; break;
        case QAbstractPrintDialog::PageRange: options.Range = PrintRange::Pages; break;
        // Anything that is neither a selection nor a page range, such as Qt's current page, is
        // taken as all pages.
        default: options.Range = PrintRange::All; break;
        }
        options.FromPage = dialog.fromPage();
        options.ToPage = dialog.toPage();
        options.Copies = std::max(1, printer->copyCount());
        options.Collate = printer->collateCopies();
        return true;
    }
};

QtDialogs g_qtDialogs;
// Points at the provider in use and owns nothing; it starts at the Qt dialogs and is changed only
// by ScopedDialogProvider.
DialogProvider* g_provider = &g_qtDialogs;

}

DialogProvider& Dialogs()
{
    return *g_provider;
}

ScopedDialogProvider::ScopedDialogProvider(DialogProvider& provider)
    : m_previous(g_provider)
{
    // The provider must outlive this scope. Nested scopes must end in reverse order, since each
    // one puts back the pointer it found.
    g_provider = &provider;
}

ScopedDialogProvider::~ScopedDialogProvider()
{
    g_provider = m_previous;
}

int MessageDlg(const std::string& text, MsgDlgType type, MsgDlgButtons buttons)
{
    return Dialogs().MessageDlg(text, type, buttons);
}

int MessageBox(const std::string& text, const std::string& caption, MsgDlgType type, MsgDlgButtons buttons)
{
    return Dialogs().MessageBox(text, caption, type, buttons);
}

void ShowMessage(const std::string& text)
{
    // The Custom type gives the Qt box no icon and the application's name as caption.
    Dialogs().MessageDlg(text, MsgDlgType::Custom, mbOK);
}

void ShowErrorMessage(const std::string& text)
{
    Dialogs().ErrorBox(text);
}

namespace {

// Where an error came from: the receiver and event type of the delivery that raised it, or, for
// an error raised outside any delivery, its text.
struct ErrorKey {
    const void* Receiver = nullptr;
    int EventType = 0;
    std::string Text;
    // Text takes part in the comparison but stays empty for deliveries, so two different messages
    // from the same receiver and event type count as one origin. Outside a delivery the receiver
    // is null and the text alone tells errors apart.
    bool operator==(const ErrorKey&) const = default;
};

// The error box's bookkeeping (the GUI thread's alone).
struct ErrorBoxState {
    // Boxes open now (a box's own event loop may run handlers that fail).
    int Showing = 0;
    // The deliveries under way, innermost last.
    std::vector<ErrorKey> Deliveries;
    // Origins shown since the user last acted.
    std::vector<ErrorKey> Shown;
    // Errors raised while a box was open, to be shown after it, each origin once.
    std::vector<std::pair<ErrorKey, std::string>> Pending;

    bool WasShown(const ErrorKey& key) const { return std::find(Shown.begin(), Shown.end(), key) != Shown.end(); }
    bool IsPending(const ErrorKey& key) const
    {
        return std::any_of(Pending.begin(), Pending.end(), [&](const auto& pending) { return pending.first == key; });
    }
};

ErrorBoxState& BoxState()
{
    static ErrorBoxState state;
    return state;
}

// Guarded calls this after its handler has unwound, so origins opened inside the handler are
// already popped and back() is the delivery around the Guarded call.
ErrorKey KeyOf(const std::string& error)
{
    const ErrorBoxState& state = BoxState();
    if (state.Deliveries.empty())
        return ErrorKey {nullptr, 0, error};
    return state.Deliveries.back();
}

// Shows one error box; the count of open boxes comes back down however the box ends.
void ShowErrorBox(const ErrorKey& key, const std::string& error)
{
    ErrorBoxState& state = BoxState();
    // Recorded before the box opens: the box runs an event loop, and if the same origin fails
    // again in it, Guarded must already find it here or it would queue a second box.
    state.Shown.push_back(key);
    struct Open {
        int& showing;
        explicit Open(int& count)
            : showing(count)
        {
            ++showing;
        }
        ~Open() { --showing; }
    } open(state.Showing);
    try {
        ShowErrorMessage(error);
    } catch (const std::exception& e) {
        // The box itself failed (a test's dialogs without an answer): the error is not lost.
        std::fprintf(stderr, "%s\n%s\n", error.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "%s\n", error.c_str());
    }
}

}

ErrorOrigin::ErrorOrigin(const void* receiver, int eventType)
{
    // The text stays empty, because receiver and event type are enough to identify a delivery. The
    // constructor pushes and the destructor pops, so origins must be scoped objects that end in
    // reverse order, also when an exception passes.
    BoxState().Deliveries.push_back(ErrorKey {receiver, eventType, {}});
}

ErrorOrigin::~ErrorOrigin()
{
    BoxState().Deliveries.pop_back();
}

void UserActed()
{
    ErrorBoxState& state = BoxState();
    // While a box is open the action may be the click that closes it. Forgetting the origins then
    // would let a handler that keeps failing queue its error again behind the box.
    if (state.Showing == 0)
        state.Shown.clear();
}

// Returns true only when the handler finished without throwing. A failure is shown, queued or just
// written to stderr, depending on whether a box is open and whether its origin was shown before;
// no exception of the handler gets out.
bool Guarded(const std::function<void()>& handler)
{
    std::string error;
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "Nastala neznámá chyba.";
    }
    ErrorBoxState& state = BoxState();
    const ErrorKey key = KeyOf(error);
    // A handler running inside an open box's event loop never opens a box on top of it. The error
    // is queued, and the outer Guarded call that opened the box shows it afterwards.
    if (state.Showing > 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        if (!state.WasShown(key) && !state.IsPending(key))
            state.Pending.emplace_back(key, error);
        return false;
    }
    // Only a delivery is silenced after its first box, for example a paint handler failing on each
    // repaint. An error with no receiver is shown every time, since it does not repeat by itself.
    if (key.Receiver && state.WasShown(key)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    ShowErrorBox(key, error);
    // What failed while the box was open, each origin once; a box shown here may gather more.
    while (!state.Pending.empty()) {
        // Taken out of the list before its box opens, because handlers running in that box may
        // append to Pending and move its elements.
        auto [pendingKey, pendingError] = std::move(state.Pending.front());
        state.Pending.erase(state.Pending.begin());
        // ShowErrorBox adds the origin to Shown, so an origin handled in this loop cannot queue
        // itself again from its own box.
        if (!state.WasShown(pendingKey))
            ShowErrorBox(pendingKey, pendingError);
    }
    return false;
}

std::optional<std::string> PromptForFileName(FileDialogKind kind, const FileDialogOptions& options)
{
    // Opening needs no extension added and no question about replacing, so those kinds go straight
    // to the provider.
    if (kind != FileDialogKind::Save && kind != FileDialogKind::SavePicture)
        return Dialogs().FileDialog(kind, options);
    FileDialogOptions asked = options;
    int chosen = options.filterIndex;
    // The provider writes the chosen filter to a local, so the caller's variable changes only when
    // a name is finally accepted.
    asked.chosenFilterIndex = &chosen;
    for (;;) {
        std::optional<std::string> typed = Dialogs().FileDialog(kind, asked);
        if (!typed)
            return std::nullopt;
        // The extension is added before the existence test, so the question is about the file that
        // will really be written: "a" typed under "*.txt" asks about "a.txt".
        const std::string path = WithSaveExtension(*typed, options.filter, chosen, options.defaultExt);
        const QFileInfo file(QString::fromStdString(path));
        if (file.exists() && !file.isDir()) {
            const std::string question = "Soubor " + QStringToUtf8(file.fileName()) + " již existuje.\nChcete ho nahradit?";
            if (Dialogs().MessageBox(question, "Potvrdit uložení jako", MsgDlgType::Warning, mbYes | mbNo) != mrYes) {
                // As in a Windows dialog, No goes back to the choice of a name.
                asked.fileName = *typed;
                // The name goes back as typed, without the added extension, and the filter as last
                // chosen. Typing "a" under "*.txt", answering No and then picking "*.rtf"
                // therefore gives "a.rtf".
                asked.filterIndex = chosen;
                continue;
            }
        }
        if (options.chosenFilterIndex)
            *options.chosenFilterIndex = chosen;
        return path;
    }
}

std::string GraphicFileFilter()
{
    // Order matters for saving: the "All" entry lists *.bmp first, so a name typed without an
    // extension under it is saved as .bmp.
    return "All (*.bmp;*.jpg;*.jpeg;*.png;*.ico;*.emf;*.wmf)|*.bmp;*.jpg;*.jpeg;*.png;*.ico;*.emf;*.wmf"
           "|Bitmaps (*.bmp)|*.bmp|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg"
           "|Portable Network Graphics (*.png)|*.png|Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf"
           "|Metafiles (*.wmf)|*.wmf";
}

bool TColorDialog::Execute()
{
    // CustomColors goes in by reference and is updated by the provider itself; Color changes only
    // when a colour was chosen.
    std::optional<TColor> chosen = Dialogs().ColorDialog(Color, CustomColors);
    if (!chosen)
        return false;
    Color = *chosen;
    return true;
}

bool TFontDialog::Execute()
{
    std::optional<TFont> chosen = Dialogs().FontDialog(Font);
    if (!chosen)
        return false;
    Font = *chosen;
    return true;
}

bool TPrintDialog::Execute()
{
    return Dialogs().PrintDialog(Options);
}

TPictureDialog::TPictureDialog(FileDialogKind kind)
    : m_kind(kind)
{
    Options.filter = GraphicFileFilter();
}

bool TPictureDialog::Execute()
{
    std::optional<std::string> path = PromptForFileName(m_kind, Options);
    if (!path)
        return false;
    // Kept in the options, so the next Execute starts from the file chosen last; a cancelled
    // dialog leaves the earlier name.
    Options.fileName = *path;
    return true;
}

QTranslator* InstallToolkitTranslation(const std::string& language)
{
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    // Loads the file of Qt's base translations for the language: "cs" gives "qtbase_cs". If it
    // cannot be loaded, the unique_ptr deletes the translator and nothing is installed.
    if (!translator->load("qtbase_" + QString::fromStdString(language), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    // The application object is the translator's parent and deletes it; the pointer returned lets
    // the caller remove it earlier.
    return translator.release();
}

// Push buttons in a QDialog are auto-default, so Enter would press one of them even when none was
// made the default. If a default button exists nothing changes; otherwise all lose the property
// and Enter presses none. Call it once the buttons exist, since later ones are not found.
void KeepDefaultButtonOnly(QDialog& dialog)
{
    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    for (const QPushButton* button : buttons)
        if (button->isDefault())
            return;
    for (QPushButton* button : buttons)
        button->setAutoDefault(false);
}

namespace {

// The patterns of a pattern list, split at ";", "," and blanks.
std::vector<std::string> SplitPatterns(const std::string& list)
{
    std::vector<std::string> patterns;
    std::string pattern;
    // The added ";" closes the last pattern, so "*.htm; *.html" gives two entries without extra
    // code after the loop. Separators in a row add no empty patterns.
    for (const char c : list + ";") {
        if (c == ';' || c == ',' || c == ' ' || c == '\t') {
            if (!pattern.empty())
                patterns.push_back(pattern);
            pattern.clear();
        } else {
            pattern += c;
        }
    }
    return patterns;
}

// The description without a trailing "(patterns)" that names exactly these patterns; the
// description as it is when it ends otherwise.
std::string WithoutOwnPatterns(const std::string& description, const std::vector<std::string>& patterns)
{
    if (description.empty() || description.back() != ')')
        return description;
    const size_t open = description.rfind('(');
    // The text in the parentheses must split into the same patterns in the same order. "Text
    // (*.txt)" with *.txt becomes "Text", while "Text (Unicode)" stays whole.
    if (open == std::string::npos
        || SplitPatterns(description.substr(open + 1, description.size() - open - 2)) != patterns)
        return description;
    size_t end = open;
    while (end > 0 && description[end - 1] == ' ')
        --end;
    return description.substr(0, end);
}

}

std::string WithSaveExtension(const std::string& path, const std::string& filter, int filterIndex,
    const std::string& defaultExt)
{
    const size_t nameStart = path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1;
    const size_t dot = path.rfind('.');
    // The dot must come after the first character of the name. In "/a.b/name" it belongs to a
    // folder and in ".profile" it starts the name, so both still get an extension; "name.txt" is
    // returned as it is.
    if (dot != std::string::npos && dot > nameStart)
        return path;
    // The patterns of the chosen pair: the filter's part 2 * index - 1, counted from 0.
    std::string patterns;
    size_t start = 0;
    for (int part = 0; filterIndex >= 1 && start <= filter.size(); ++part) {
        const size_t bar = filter.find('|', start);
        const size_t end = bar == std::string::npos ? filter.size() : bar;
        // Descriptions are the even parts and patterns the odd ones. In
        // "Text|*.txt|Web|*.htm;*.html" index 2 means part 3, "*.htm;*.html". An index below 1 or
        // past the last pair leaves the patterns empty.
        if (part == 2 * filterIndex - 1) {
            patterns = filter.substr(start, end - start);
            break;
        }
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    std::string ext;
    const std::vector<std::string> list = SplitPatterns(patterns);
    // Only the first pattern counts, and only in the form "*." plus a literal extension:
    // "*.htm;*.html" gives "htm". "*.*" holds a wildcard after the dot, so the default extension
    // is used instead.
    if (!list.empty() && list.front().size() > 2 && list.front().compare(0, 2, "*.") == 0
        && list.front().find_first_of("*?", 2) == std::string::npos)
        ext = list.front().substr(2);
    if (ext.empty())
        ext = BareExtension(defaultExt);
    return ext.empty() ? path : path + "." + ext;
}

bool FilterPatternsRepeat(const std::string& filter)
{
    std::vector<std::vector<std::string>> seen;
    size_t start = 0;
    while (start < filter.size()) {
        const size_t bar = filter.find('|', start);
        if (bar == std::string::npos)
            break;
        const size_t end = filter.find('|', bar + 1);
        std::vector<std::string> patterns
            = SplitPatterns(filter.substr(bar + 1, end == std::string::npos ? std::string::npos : end - bar - 1));
        // Sorted so that the order within an entry does not matter: "*.htm;*.html" and
        // "*.html;*.htm" count as the same patterns.
        std::sort(patterns.begin(), patterns.end());
        if (std::find(seen.begin(), seen.end(), patterns) != seen.end())
            return true;
        seen.push_back(std::move(patterns));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

std::string QtNameFilters(const std::string& filter)
{
    // Qt reads the patterns from the parentheses that end a name filter, split at blanks.
    std::string result;
    size_t start = 0;
    while (start < filter.size()) {
        size_t bar = filter.find('|', start);
        // A last description without a pattern part is no pair and is left out.
        if (bar == std::string::npos)
            break;
        size_t end = filter.find('|', bar + 1);
        const std::vector<std::string> patterns
            = SplitPatterns(filter.substr(bar + 1, end == std::string::npos ? std::string::npos : end - bar - 1));
        std::string shown;
        for (const std::string& pattern : patterns)
            shown += (shown.empty() ? "" : " ") + pattern;
        // Patterns already named in the description are cut off before they are added in Qt's
        // form; otherwise "Text (*.txt)|*.txt" would show as "Text (*.txt) (*.txt)".
        const std::string description = WithoutOwnPatterns(filter.substr(start, bar - start), patterns);
        if (!result.empty())
            result += ";;";
        // For "Text (*.txt)|*.txt|Web|*.htm;*.html" the result is "Text (*.txt);;Web (*.htm
        // *.html)".
        result += description + (description.empty() ? "(" : " (") + shown + ")";
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return result;
}

int ScriptedDialogs::MessageDlg(const std::string& text, MsgDlgType type, MsgDlgButtons buttons)
{
    return MessageBox(text, std::string(), type, buttons);
}

int ScriptedDialogs::MessageBox(const std::string& text, const std::string& caption, MsgDlgType type,
    MsgDlgButtons buttons)
{
    // Recorded before the answer is looked up, so a test can inspect a box even when it turns out
    // to be unexpected.
    m_boxes.push_back({text, type, buttons, caption});
    // A box with at most an OK button has one possible outcome and takes nothing from the answer
    // queue; only real questions need a scripted answer.
    if ((buttons & ~static_cast<MsgDlgButtons>(mbOK)) == 0)
        return mrOk;
    // An unscripted question fails loudly here instead of getting an invented answer.
    if (m_answers.empty())
        throw Exception("Unexpected message box: " + text);
    int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedDialogs::FileDialog(FileDialogKind kind, const FileDialogOptions& options)
{
    m_fileRequests.push_back({kind, options});
    if (m_files.empty())
        throw Exception("Unexpected file dialog");
    // An empty optional in the queue plays a cancelled dialog.
    std::optional<std::string> path = m_files.front();
    m_files.pop_front();
    int filterIndex = 0;
    // The filter queue is separate and may be shorter than the file queue. An entry is used up
    // even by a cancelled dialog, so the two queues advance together; zero or no entry reports the
    // index asked for.
    if (!m_fileFilters.empty()) {
        filterIndex = m_fileFilters.front();
        m_fileFilters.pop_front();
    }
    if (path && options.chosenFilterIndex)
        *options.chosenFilterIndex = filterIndex > 0 ? filterIndex : options.filterIndex;
    return path;
}

std::optional<TColor> ScriptedDialogs::ColorDialog(TColor color, std::array<TColor, 16>&)
{
    m_colorRequests.push_back(color);
    if (m_colors.empty())
        throw Exception("Unexpected colour dialog");
    // The custom colours are left alone; only the colour is scripted.
    std::optional<TColor> chosen = m_colors.front();
    m_colors.pop_front();
    return chosen;
}

std::optional<TFont> ScriptedDialogs::FontDialog(const TFont& font)
{
    m_fontRequests.push_back(font);
    if (m_fonts.empty())
        throw Exception("Unexpected font dialog");
    std::optional<TFont> chosen = m_fonts.front();
    m_fonts.pop_front();
    return chosen;
}

bool ScriptedDialogs::PrintDialog(PrintDialogOptions& options)
{
    m_printRequests.push_back(options);
    if (m_prints.empty())
        throw Exception("Unexpected print dialog");
    // An empty entry plays Cancel and leaves the options untouched; otherwise the scripted options
    // replace the caller's as a whole, not field by field.
    std::optional<PrintDialogOptions> chosen = m_prints.front();
    m_prints.pop_front();
    if (!chosen)
        return false;
    options = *chosen;
    return true;
}

}
