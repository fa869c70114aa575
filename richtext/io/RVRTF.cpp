// The RTF reader's input and main loop: buffered reading with progress, control words and symbols
// with their parameters, hexadecimal escapes, binary runs, Unicode fallback skipping, ignorable
// destinations and the group stack.
#include "richtext/io/RVRTF.h"

#include "platform/Files.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVFuncs.h"
#include "richtext/core/RVItem.h"
#include "richtext/io/RVRTF_Codes.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace {

// Reads RTF byte by byte and turns it into text, property changes and handler calls. ParseRtf
// takes bytes from a buffer that ReadByteSlow refills, sends control words through ParseKeyword to
// TranslateKeyword, and braces to PushState and PopState. The formatting in force lives in
// m_state, which is saved at an opening brace and restored at the closing one; plain text gathers
// in m_pendingText and has to be delivered by OutputText before that formatting changes. Parsing
// steps return rtf_ec_OK or a code that ends the reading, and ReadFromStream turns exceptions into
// a code too.
constexpr int BufferSize = 4096;
constexpr std::int64_t ProgressThreshold = 20480;
constexpr int MaxKeywordLength = 64;

bool IsLetter(int ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
bool IsDigit(int ch) { return ch >= '0' && ch <= '9'; }

// A regular file as a stream read from its start, in blocks much larger than the reader's
// buffer, so that a file is neither held whole in memory nor read by a call per buffer.
class FileInputStream : public TStream {
public:
    explicit FileInputStream(qv::RegularFileReader& file)
        : m_file(file)
        , m_block(BlockSize, '\0')
    {
    }
    std::int64_t Read(void* buffer, std::int64_t count) override
    {
        auto* out = static_cast<char*>(buffer);
        std::int64_t done = 0;
        // Goes on over block borders until count is met; a short result means the file ended or a
        // read failed. With blocks of 16384 bytes, one file read serves four fills of the reader's
        // 4096-byte buffer.
        while (done < count) {
            if (m_blockPos == m_blockLength) {
                m_blockLength = m_file.Read(m_block.data(), BlockSize);
                m_blockPos = 0;
                if (m_blockLength <= 0) {
                    m_blockLength = 0;
                    break;
                }
            }
            const std::int64_t n = std::min(count - done, m_blockLength - m_blockPos);
            std::memcpy(out + done, m_block.data() + m_blockPos, static_cast<size_t>(n));
            m_blockPos += n;
            done += n;
        }
        m_position += done;
        return done;
    }
    std::int64_t Write(const void*, std::int64_t) override { return 0; }
    // The reader reads on from the start and asks only where it is.
    std::int64_t Seek(std::int64_t offset, int origin) override
    {
        if (offset != 0 || origin != 1)
            throw EStreamError("Stream read error");
        return m_position;
    }
    std::int64_t GetSize() const override { return m_file.Size(); }
    void SetSize(std::int64_t) override { }

private:
    static constexpr std::int64_t BlockSize = 1 << 14;
    qv::RegularFileReader& m_file;
    std::string m_block;
    std::int64_t m_blockLength = 0;
    std::int64_t m_blockPos = 0;
    std::int64_t m_position = 0;
};

// Gives 14 for both 'e' and 'E', and -1 for what is no hexadecimal digit; the callers test for a
// negative value to tell digits from other input.
int HexValue(int ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

}

// --- records ------------------------------------------------------------------------------------

void TRVRTFCharProperties::Reset(int defLanguage)
{
    *this = TRVRTFCharProperties();
    Language = defLanguage;
}

TRVRTFBorderSide& TRVRTFParaBorder::GetSide(int side)
{
    auto& s = Sides[side & 3];
    if (!s)
        s.emplace();
    return *s;
}

void TRVRTFParaBorder::Reset()
{
    for (auto& side : Sides)
        if (side)
            *side = TRVRTFBorderSide();
}

bool TRVRTFParaBorder::HasStyle() const
{
    for (const auto& side : Sides)
        if (side && side->BorderType != 0)
            return true;
    return false;
}

void TRVRTFParaProperties::Reset()
{
    // The border is taken out first because the assignment below replaces all the fields. It goes
    // back with its sides at their defaults, so a paragraph that had a border record keeps one.
    std::optional<TRVRTFParaBorder> border = std::move(Border);
    *this = TRVRTFParaProperties();
    if (border) {
        border->Reset();
        Border = std::move(border);
    }
}

void TRVRTFSectionProperties::Reset() { *this = TRVRTFSectionProperties(); }

// Gives a row record that may be changed. PushState copies m_state and with it the shared pointer,
// so after one opening brace the count is 2 and the first change makes a private copy; without
// that, a change inside a group would also alter the row saved for the group around it.
TRVRTFRowProperties& TRVRTFReaderState::MutableRow()
{
    if (!RowProps)
        RowProps = std::make_shared<TRVRTFRowProperties>();
    else if (RowProps.use_count() > 1)
        RowProps = std::make_shared<TRVRTFRowProperties>(*RowProps);
    return *RowProps;
}

TRVRTFPicture::TRVRTFPicture()
    : Data(std::make_unique<TRVBytesStream>())
{
}
TRVRTFPicture::~TRVRTFPicture() = default;

TRVRTFObject::TRVRTFObject()
    : Data(std::make_unique<TRVBytesStream>())
{
}
TRVRTFObject::~TRVRTFObject() = default;

// --- reader -------------------------------------------------------------------------------------

TRVRTFReader::TRVRTFReader() { ResetReader(); }

TRVRTFReader::~TRVRTFReader() = default;

int TRVRTFReader::ReadFromFile(const std::string& fileName)
{
    // Only from a regular file, and only the size it has when opened: a pipe or a device named
    // here never ends a read.
    qv::RegularFileReader file(fileName, RVMaxDocumentFileSize);
    if (!file.IsOpen())
        return rtf_ec_FileOpenError;
    FileInputStream stream(file);
    return ReadFromStream(stream);
}

// Reads from the stream's present position to its end and returns a result code. The tables are
// cleared at the start of a read and not at its end, so what was read stays available afterwards.
int TRVRTFReader::ReadFromStream(TStream& stream)
{
    int result = rtf_ec_OK;
    m_progress = false;
    try {
        m_stream = &stream;
        m_streamSize = stream.GetSize();
        ResetReader();
        m_buffer.assign(BufferSize, '\0');
        m_bufferLength = 0;
        m_bufferPos = 0;
        m_progress = m_streamSize > ProgressThreshold && OnProgress != nullptr;
        if (m_progress)
            ReportProgress(rvprtfprStarting, 0);
        result = ParseRtf();
    } catch (const std::exception&) {
        result = rtf_ec_Exception;
    }
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    if (m_progress) {
        try {
            ReportProgress(rvprtfprEnding, 0);
        } catch (const std::exception&) {
        }
    }
    m_progress = false;
    m_stream = nullptr;
    return result;
}

void TRVRTFReader::ReportProgress(TRVRTFProgressStage stage, int percent)
{
    if (OnProgress)
        OnProgress(*this, stage, percent);
}

// Runs in the constructor and before each read, so one reader can take several documents.
// DefCodePage and a positive PixelsPerInch are settings of the caller and are kept.
void TRVRTFReader::ResetReader()
{
    FindRTFKeyword("");
    m_fonts.clear();
    m_colors.clear();
    m_styleSheet.clear();
    m_listTable.clear();
    m_listOverrideTable.clear();
    m_saved.clear();
    m_state = TRVRTFReaderState();
    m_pendingText.clear();
    m_pendingTextW.clear();
    m_position = rtf_ts_NewPara;
    m_breakMade = false;
    m_textContinuesRun = false;
    m_pageBreakWaiting = false;
    m_forceFlush = false;
    m_cellEndsParagraph = false;
    m_tableParagraphs.clear();
    m_tableParagraphsOutsideNote.clear();
    m_pushedBack = false;
    m_picture.reset();
    m_object.reset();
    m_marker.reset();
    m_codePage = DefCodePage;
    m_ucSkip = 1;
    m_skipCount = 0;
    m_depth = 0;
    m_tableLevel = 0;
    m_binBytes = 0;
    m_ignorable = false;
    if (PixelsPerInch <= 0)
        PixelsPerInch = GetScreenPixelsPerInch();
    m_pictureInserted = false;
    m_objectInserted = false;
    m_headerYTw = 720;
    m_footerYTw = 720;
    m_bookmarkName = TRVRTFMixedText();
    m_levelText = TRVRTFMixedText();
    m_fieldPictureInserted = false;
    m_fieldPicture.reset();
    m_fieldPictureName.clear();
    m_defFontNumber = 0;
    m_defFontIndex = -1;
}

// --- input --------------------------------------------------------------------------------------

int TRVRTFReader::ReadByteSlow()
{
    if (m_pushedBack) {
        m_pushedBack = false;
        return m_lastChar;
    }
    const std::int64_t position = m_stream->GetPosition();
    if (position >= m_streamSize)
        return -1;
    // Adding half the size rounds to the nearest percent: at 4096 of 30000 bytes, (409600 + 15000)
    // / 30000 gives 14, where plain division would give 13.
    if (m_progress && m_streamSize > 0)
        ReportProgress(rvprtfprRunning, static_cast<int>((position * 100 + m_streamSize / 2) / m_streamSize));
    const std::int64_t want = std::min<std::int64_t>(BufferSize, m_streamSize - position);
    m_bufferLength = static_cast<int>(std::max<std::int64_t>(m_stream->Read(m_buffer.data(), want), 0));
    m_bufferPos = 0;
    if (m_bufferLength == 0)
        return -1;
    // The cast keeps bytes from 128 up positive, so none is mistaken for the -1 that marks the
    // end.
    return m_lastChar = static_cast<unsigned char>(m_buffer[m_bufferPos++]);
}

// Moves the plain characters left in the buffer into m_pendingText in one step and stops before
// one that ParseRtf has to see. It does not refill: a run that crosses the end of the buffer goes
// on with ParseRtf's next byte.
void TRVRTFReader::TakeTextRun()
{
    const char* buffer = m_buffer.data();
    int end = m_bufferPos;
    while (end < m_bufferLength) {
        const unsigned char c = static_cast<unsigned char>(buffer[end]);
        if (c == '\\' || c == '{' || c == '}' || c == 13 || c == 10 || c == 9 || c == 0)
            break;
        ++end;
    }
    if (end > m_bufferPos) {
        m_pendingText.append(buffer + m_bufferPos, static_cast<size_t>(end - m_bufferPos));
        m_lastChar = static_cast<unsigned char>(buffer[end - 1]);
        m_bufferPos = end;
    }
}

// --- main loop ----------------------------------------------------------------------------------

int TRVRTFReader::ParseRtf()
{
    while (true) {
        const int ch = ReadByte();
        if (ch < 0)
            return Finish();
        int result = rtf_ec_OK;
        // Binary bytes are tested first and passed on as they are, so a brace, backslash or line
        // end among them has no meaning. The state goes back to normal once m_binBytes is used up.
        if (m_state.ParserState == rpsBin) {
            result = ParseChar(static_cast<unsigned char>(ch));
            if (--m_binBytes < 1)
                m_state.ParserState = rpsNorm;
            if (result != rtf_ec_OK)
                return result;
            continue;
        }
        if (ch == 13 || ch == 10)
            continue;
        switch (ch) {
        case '\\':
            result = ParseKeyword();
            break;
        case '{':
            // Skipping of fallback characters stops at a group border, as RTF lays down, so a
            // short fallback cannot swallow text beyond the brace.
            m_skipCount = 0;
            result = PushState();
            break;
        case '}':
            m_skipCount = 0;
            result = PopState();
            if (result == rtf_ec_OK && m_depth == 0)
                return Finish();
            break;
        default:
            if (m_state.ParserState == rpsNorm) {
                if (m_skipCount > 0)
                    --m_skipCount;
                else if (m_state.Destination == rdsPict && m_picture && HexValue(ch) >= 0)
                    result = ReadPictureData(static_cast<unsigned char>(ch));
                else if (m_state.Destination == rdsNorm && ch != 9 && ch != 0 && m_pendingTextW.empty()
                    && m_tableLevel == (m_state.ParaProps.InTable ? m_state.ParaProps.NestingLevel : 0)) {
                    // Plain text where nothing changes but the pending text: the run goes in at once.
                    m_pendingText.push_back(static_cast<char>(ch));
                    if (!m_pushedBack)
                        TakeTextRun();
                } else
                    result = ParseChar(static_cast<unsigned char>(ch));
            } else if (m_state.ParserState == rpsHex) {
                // Here ch is the first digit of the escape, and the loop reads the second, passing
                // over line ends between them. For \'e9 the values 14 and 9 give 14 * 16 + 9 =
                // 233.
                int value = HexValue(ch);
                if (value < 0)
                    return rtf_ec_InvalidHex;
                int ch2 = 0;
                do {
                    ch2 = ReadByte();
                    if (ch2 < 0)
                        return Finish();
                } while (ch2 == 13 || ch2 == 10);
                const int low = HexValue(ch2);
                if (low < 0)
                    return rtf_ec_InvalidHex;
                m_state.ParserState = rpsNorm;
                if (m_skipCount > 0)
                    --m_skipCount;
                else
                    result = ParseChar(static_cast<unsigned char>(value * 16 + low));
            } else
                result = rtf_ec_Assertion;
        }
        if (result != rtf_ec_OK)
            return result;
    }
}

// Reached at the end of input and when the outermost group closes. Delivers waiting text, then a
// waiting page break, then the ends of tables still open, from the innermost out. A missing brace
// is reported after that, so a document cut short keeps what was read.
int TRVRTFReader::Finish()
{
    UpdateMarker();
    // Text read before the input ended is delivered, also when groups are still open.
    int result = OutputText(rtf_ts_ContinuePara);
    if (result == rtf_ec_OK)
        result = RaiseWaitingPageBreak();
    if (result != rtf_ec_OK)
        return result;
    while (m_tableLevel > 0) {
        bool processed = true;
        result = RaiseTable(rvf_tbl_TableForcedEnd, processed);
        if (result != rtf_ec_OK)
            return result;
        --m_tableLevel;
    }
    return m_depth > 0 ? rtf_ec_UnmatchedBrace : rtf_ec_OK;
}

// Reads a symbol of one character, or a word of letters with an optional number. One space after a
// word belongs to it and is dropped; another character is pushed back. In \li-720 the parameter is
// -720, and in \b0x the x stays as text.
int TRVRTFReader::ParseKeyword()
{
    m_lastParam = 0;
    int ch = ReadByte();
    if (ch < 0)
        return rtf_ec_EndOfFile;
    char keyword[MaxKeywordLength + 1];
    if (!IsLetter(ch)) {
        keyword[0] = static_cast<char>(ch);
        return TranslateKeyword(std::string_view(keyword, 1), 0, false);
    }
    int length = 0;
    while (IsLetter(ch)) {
        // A longer word is no keyword; what is kept of it is not found either.
        if (length < MaxKeywordLength)
            keyword[length++] = static_cast<char>(ch);
        ch = ReadByte();
    }
    bool negative = false;
    bool hasParam = false;
    std::int64_t value = 0;
    bool overflow = false;
    if (ch == '-') {
        negative = true;
        ch = ReadByte();
    }
    while (IsDigit(ch)) {
        hasParam = true;
        if (!overflow) {
            // The 64-bit value cannot overflow, as it is at most INT_MAX before each step. A
            // number beyond that counts as 0, though its digits are still consumed and hasParam
            // stays true.
            value = value * 10 + (ch - '0');
            if (value > INT_MAX)
                overflow = true;
        }
        ch = ReadByte();
    }
    if (ch >= 0 && ch != ' ')
        PushBack();
    int param = overflow ? 0 : static_cast<int>(value);
    if (negative)
        param = -param;
    m_lastParam = param;
    return TranslateKeyword(std::string_view(keyword, static_cast<size_t>(length)), param, hasParam);
}

// Lets OnTranslateKeyword act first: its text is passed on as if it stood in the document, and it
// can stop the usual handling. Then the word is looked up and carried out by its kind.
int TRVRTFReader::TranslateKeyword(std::string_view keyword, int param, bool hasParam)
{
    if (OnTranslateKeyword) {
        std::string text;
        bool doDefault = true;
        OnTranslateKeyword(*this, std::string(keyword), param, hasParam, text, doDefault);
        for (unsigned char c : text) {
            const int result = ParseChar(c);
            if (result != rtf_ec_OK)
                return result;
        }
        if (!doDefault)
            return rtf_ec_OK;
    }
    const int index = FindRTFKeyword(keyword);
    // After \* an unknown word turns the rest of its group into skipped text; without \* the word
    // alone is ignored and the text after it is read.
    if (index < 0) {
        if (m_ignorable)
            m_state.Destination = rdsSkip;
        m_ignorable = false;
        return rtf_ec_OK;
    }
    m_ignorable = false;
    const TRVRTFsymbol& symbol = RTFKeyword(index);
    switch (symbol.Kind) {
    case rtf_kwd_Char:
        if (m_skipCount > 0) {
            --m_skipCount;
            return rtf_ec_OK;
        }
        return ParseChar(static_cast<unsigned char>(symbol.Code));
    case rtf_kwd_WideChar:
        if (m_skipCount > 0) {
            --m_skipCount;
            return rtf_ec_OK;
        }
        if (m_state.Destination == rdsNorm && OnNewUnicodeText)
            return ParseWideChar(static_cast<char16_t>(symbol.DefParam));
        return ParseChar(static_cast<unsigned char>(symbol.Code));
    case rtf_kwd_Dest:
        return ChangeDestination(symbol.Code, param);
    case rtf_kwd_Prop: {
        if (symbol.UseDefParam || !hasParam)
            param = symbol.DefParam;
        // Text gathered so far belongs to the old formatting, so it is delivered before a
        // character property changes. Without this, in "a\b b" the a would come out bold as well.
        if (m_state.Destination == rdsNorm && symbol.Affect == rtf_af_CharProp) {
            const int result = OutputText(rtf_ts_ContinuePara);
            if (result != rtf_ec_OK)
                return result;
        }
        return ApplyProperty(symbol.Code, param);
    }
    case rtf_kwd_Spec:
        // A skipped group still honours \bin, because its raw bytes may include braces that would
        // otherwise be counted as group borders.
        if (m_state.Destination == rdsSkip && symbol.Code != ispecBin)
            return rtf_ec_OK;
        switch (symbol.Code) {
        case ispecBin:
            // A run of zero bytes takes no byte.
            if (m_lastParam > 0) {
                m_state.ParserState = rpsBin;
                m_binBytes = m_lastParam;
            }
            return rtf_ec_OK;
        case ispecHex:
            m_state.ParserState = rpsHex;
            return rtf_ec_OK;
        case ispecSkipDest:
            m_ignorable = true;
            return rtf_ec_OK;
        default:
            return rtf_ec_BadTable;
        }
    }
    return rtf_ec_BadTable;
}

// --- groups -------------------------------------------------------------------------------------

int TRVRTFReader::PushState()
{
    if (m_depth >= RTFMaxGroupDepth)
        return rtf_ec_StackOverflow;
    m_saved.push_back(m_state);
    m_state.ParserState = rpsNorm;
    ++m_depth;
    // A group opened directly in the style sheet is a new style. Its Next starts as its own index,
    // so the third style begins with Next 2. Beyond the limit the group is skipped instead.
    if (m_state.Destination == rdsStyleSheet) {
        if (m_styleSheet.size() >= static_cast<size_t>(RTFMaxTableEntries)) {
            m_state.Destination = rdsSkip;
            return rtf_ec_OK;
        }
        m_styleSheet.emplace_back();
        m_styleSheet.back().Next = static_cast<int>(m_styleSheet.size()) - 1;
        m_state.Destination = rdsStyleSheetEntry;
    }
    return rtf_ec_OK;
}

// Closes a group in a fixed order: what needs the inner state comes first, then the outer state is
// restored, then what must go into the restored state. The reference outer points into m_saved and
// is invalid after pop_back.
int TRVRTFReader::PopState()
{
    if (m_saved.empty())
        return rtf_ec_StackUnderflow;
    TRVRTFReaderState& outer = m_saved.back();
    // The style takes the properties in force when its own group closes; a group nested in the
    // entry has the entry as its outer destination and is passed over.
    if (m_state.Destination == rdsStyleSheetEntry && outer.Destination == rdsStyleSheet && !m_styleSheet.empty()) {
        m_styleSheet.back().ParaProps = m_state.ParaProps;
        m_styleSheet.back().CharProps = m_state.CharProps;
    }
    if (m_depth == 1) {
        UpdateMarker();
        if (const int result = RaiseWaitingPageBreak(); result != rtf_ec_OK)
            return result;
        if (OnEndParsing) {
            try {
                OnEndParsing(*this);
            } catch (const std::exception&) {
                return rtf_ec_Aborted;
            }
        }
    }
    int result = rtf_ec_OK;
    if (m_state.Destination == rdsNorm) {
        result = OutputText(rtf_ts_ContinuePara);
        if (result != rtf_ec_OK)
            return result;
    }
    // A nested group with the same destination as the group around it does not end that
    // destination.
    if (m_state.Destination != outer.Destination) {
        result = EndDestination(m_state.Destination, outer);
        if (result != rtf_ec_OK)
            return result;
    }
    // The instruction (and whether it consumed the field's result) belongs to the field group;
    // the text of a group inside the instruction, as Word writes it, belongs to the instruction.
    if (m_state.Destination == rdsFldInst) {
        outer.FieldCode = m_state.FieldCode;
        if (m_state.SkipFieldResult)
            outer.SkipFieldResult = true;
    }
    // These tests compare the two states and so have to be made before the outer one is moved into
    // m_state.
    const bool endingHF = m_state.HFType != outer.HFType && (m_state.HFType == 1 || m_state.HFType == 2);
    const std::uint8_t hfType = m_state.HFType;
    const bool noteEnded = m_state.InNote && !outer.InNote;
    const bool pnEnded = m_state.Destination == rdsPN && outer.Destination != rdsPN;
    if (endingHF) {
        result = SyncTableLevels(true);
        if (result != rtf_ec_OK)
            return result;
        if (OnHeaderFooter) {
            bool supported = false;
            try {
                OnHeaderFooter(*this, hfType == 1 ? rtf_hf_Header : rtf_hf_Footer, false, supported);
            } catch (const std::exception&) {
                return rtf_ec_Aborted;
            }
        }
    }
    if (noteEnded) {
        // A list marker of the note's last paragraph takes its formatting from that paragraph,
        // not from the one the note stands in.
        UpdateMarker();
        // The note's own tables close before the note does.
        while (m_tableLevel > 0) {
            bool processed = true;
            result = RaiseTable(rvf_tbl_TableEnd, processed);
            if (result != rtf_ec_OK)
                return result;
            if (!processed)
                break;
            --m_tableLevel;
        }
    }
    m_state = std::move(outer);
    m_saved.pop_back();
    --m_depth;
    if (noteEnded) {
        // The level becomes that of the paragraph holding the note's reference: 2 for a note in a
        // table nested at level 2, 0 outside tables.
        m_tableLevel = m_state.ParaProps.InTable ? m_state.ParaProps.NestingLevel : 0;
        m_tableParagraphs = std::exchange(m_tableParagraphsOutsideNote, {});
        if (OnNote) {
            try {
                OnNote(*this, rtf_ne_End, m_position);
            } catch (const std::exception&) {
                return rtf_ec_Aborted;
            }
            // What follows the note goes on in the paragraph of its reference, also after a note
            // whose text ended with a table or a paragraph end.
            m_position = rtf_ts_ContinuePara;
        }
    }
    // The marker is handed over after the restore; set earlier, it would be lost with the inner
    // state.
    if (pnEnded && m_marker) {
        m_state.ParaProps.Marker = std::move(*m_marker);
        m_marker.reset();
    }
    return rtf_ec_OK;
}
