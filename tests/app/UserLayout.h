// The publication's layout as a user leaves it with the commands of the shown main window, and the
// layout a full format of the same document lays out: both written as text (the pieces of every
// document down the tables' cells, and the numbers its list markers and notes show), so that a
// test compares the two and a failure shows where they part.
#pragma once

#include "UserWindow.h"
#include "richtext/core/RVLayoutInfo.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVUni.h"
#include "richtext/table/RVTInplace.h"
#include "richtext/ui/ListRVFrm.h"

#include <QFile>
#include <QListWidget>

#include <sstream>
#include <string>

namespace {

struct UserLayout : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }

    // An editor's pieces ("item offs+length left,top widthxheight", a "|" before those that start
    // a line), its document's width and height, the numbers its list markers and numbered items
    // (notes) show, and the same for the cells of its tables (with each cell's box), indented by
    // their depth.
    static std::string Layout(TCustomZozaRizaEdit& editor)
    {
        std::ostringstream out;
        TRVEditRVData& data = editor.EditData();
        out << "width " << data.DocumentWidth << " text " << data.TextWidth << '\n';
        Pieces(data, out, "");
        return out.str();
    }
    // A cell being edited shows the document of its editor, whose margins are the cell's padding:
    // its pieces are written from its left and top margins and its height without its top and
    // bottom ones, as the cell's own document has them.
    static void Pieces(TCustomRVFormattedData& data, std::ostringstream& out, const std::string& indent,
        int left = 0, int top = 0, int bottom = 0)
    {
        out << indent << "height " << data.DocumentHeight - top - bottom << '\n';
        for (int i = 0; i < data.DrawItems.Count(); ++i) {
            const TRVDrawLineInfo& p = *data.DrawItems.GetItem(i);
            out << indent << (p.StartsLine() ? "|" : "") << p.ItemNo << ' ' << p.Offs << '+' << p.Length << ' '
                << p.Left - left << ',' << p.Top - top << ' ' << p.Width << 'x' << p.Height << '\n';
        }
        for (int i = 0; i < data.GetItemCount(); ++i) {
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(data.GetItem(i)))
                out << indent << "item " << i << " marker \"" << marker->DisplayString << "\"\n";
            else if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(data.GetItem(i)))
                out << indent << "item " << i << " number \"" << seq->Text << "\"\n";
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i)))
                for (int r = 0; r < table->RowCount(); ++r)
                    for (int c = 0; c < table->ColCount(); ++c)
                        if (TRVTableCellData* cell = table->GetCell(r, c)) {
                            out << indent << "cell " << i << ':' << r << ',' << c << ' ' << cell->Left << ','
                                << cell->BoxTop() << ' ' << cell->Width << 'x' << cell->BoxHeight() << '\n';
                            if (TRVTableInplaceEdit* editor = cell->GetCellEditor())
                                Pieces(editor->EditData(), out, indent + "  ", editor->LeftMargin, editor->TopMargin,
                                    editor->BottomMargin);
                            else
                                Pieces(*cell, out, indent + "  ");
                        }
        }
    }
    // Paste Special (Edit menu), with a format (RTF by default) clicked in its list.
    void PasteSpecial(TRVPasteFormat format = rvpfRTF)
    {
        WhenModal([format](QWidget& dialog) {
            auto& formats = dynamic_cast<TfrmRVList&>(dialog);
            for (int row = 0; row < formats.lst->count() && formats.SelectedCode() != format; ++row)
                Click(formats.lst->viewport(), formats.lst->visualItemRect(formats.lst->item(row)).center());
            EXPECT_EQ(formats.SelectedCode(), format);
            Click(formats.btnOk);
        });
        window.framePublic->rvActionPasteSpecial1->trigger();
        Settle();
    }
    // The layout of a full format of the publication's document: read from its RVF into a new
    // editor set up as the publication's, with a client area of the same size.
    std::string LayoutOfAFullFormat()
    {
        TRVMemoryStream stream;
        const TRVFOptions options = Editor().RVFOptions;
        Editor().RVFOptions = rvfoSavePicturesBody | rvfoSaveControlsBody | rvfoSaveBinary;
        const bool saved = Editor().SaveRVFToStream(stream, false);
        Editor().RVFOptions = options;
        EXPECT_TRUE(saved);
        TZozaRizaEdit copy;
        copy.SetStyle(Editor().GetStyle());
        SetUpPublicationEditor(copy);
        copy.ApplyLayout(*Editor().CreateLayoutInfo());
        copy.resize(Editor().size());
        copy.show();
        stream.SetPosition(0);
        EXPECT_TRUE(copy.LoadRVFFromStream(stream));
        copy.Format();
        // The frames of the two may differ: the copy's client area is made the publication's.
        for (int round = 0; round < 3; ++round) {
            const QSize client(Editor().ClientWidth(), Editor().ClientHeight());
            const QSize own(copy.ClientWidth(), copy.ClientHeight());
            if (client == own)
                break;
            copy.resize(copy.size() + client - own);
            Settle();
        }
        EXPECT_EQ(copy.ClientWidth(), Editor().ClientWidth());
        copy.Format();
        return Layout(copy);
    }
    // The publication is laid out as a full format lays it out.
    void ExpectTheLayoutOfAFullFormat(const std::string& step)
    {
        SCOPED_TRACE(step);
        const std::string edited = Layout(Editor());
        EXPECT_EQ(edited, LayoutOfAFullFormat());
    }
    // The publication's document as RVF without its styles: the items, their texts and the style
    // numbers they use.
    std::string Rvf()
    {
        TRVMemoryStream stream;
        const TRVFOptions options = Editor().RVFOptions;
        Editor().RVFOptions = options & ~(rvfoSaveTextStyles | rvfoSaveParaStyles);
        Editor().SaveRVFToStream(stream, false);
        Editor().RVFOptions = options;
        return std::string(stream.Bytes());
    }
    // The letters of the publication's text items, its cells' among them, in the order they
    // are read: a line a paragraph, a cell's paragraphs after the paragraph before its table.
    // List markers and pictures have none.
    QString Letters() { return LettersOf(Editor().RVData()); }
    static QString LettersOf(TCustomRVData& data)
    {
        QString letters;
        for (int i = 0; i < data.GetItemCount(); ++i) {
            if (i > 0 && data.IsParaStart(i))
                letters += '\n';
            TCustomRVItemInfo& item = *data.GetItem(i);
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(&item)) {
                for (int r = 0; r < table->RowCount(); ++r)
                    for (int c = 0; c < table->ColCount(); ++c)
                        if (TRVTableCellData* cell = table->GetCell(r, c))
                            letters += "\n[" + LettersOf(*cell) + "]";
                continue;
            }
            if (!item.IsText())
                continue;
            const std::string& raw = data.GetItemTextRaw(i);
            letters += QString::fromStdU16String(RawUnicodeToWideString(
                item.IsUnicode() ? raw : AnsiToRawUnicode(data.GetStyleCodePage(data.GetItemStyle(i)), raw)));
        }
        return letters;
    }
    void OpenRtf(const char* name, const QByteArray& rtf)
    {
        const QString path = PathOf(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rtf);
        file.close();
        dialogs.ChooseNextFile(path.toStdString(), OpenEntryOf(ffiRTF));
        ClickToolButtonOf(window.framePublic->rvActionOpen1);
    }
};

} // namespace
