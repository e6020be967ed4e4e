/*
 * Runs ReadMetafile on small metafiles built in memory and compares the status, fault, kind, sizes
 * and byte range it reports. The fixtures' field structs start from defaults that make a valid
 * file; a test changes some fields, a Make function turns them into bytes, and the reader gets a
 * view of those. The tests go from recognising the format, through the framing and the contents of
 * records, to the object table and the size calculations. Tables of named cases carry the inputs,
 * and the tests share no state.
 */
#include "formats/metafile_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/metafile.h"
#include "fixtures/metafile_records.h"
#include "printers.h"

namespace {

using formats::ByteRange;
using formats::MetafileFault;
using formats::MetafileKind;
using formats::ReadMetafile;
using formats::Status;
using fixtures::ByteWriter;
using fixtures::EmfFields;
using fixtures::MakeEmf;
using fixtures::MakePlaceable;
using fixtures::PlaceableFields;

// Takes a plain function pointer, so the lambdas passed in cannot capture anything; each one edits
// a set of fields and the edited set comes back by value.
EmfFields Emf(void (*change)(EmfFields&)) { return fixtures::Changed(change); }

// A Windows metafile record of these parameters, its size fitting them.
std::vector<std::uint8_t> WindowsRecord(std::uint16_t function, const std::vector<std::uint16_t>& parameters) {
  ByteWriter b;
  // The size is in 16-bit words and includes the record's own header: two words of size and one of
  // function. Four parameters therefore give 7.
  b.U32(static_cast<std::uint32_t>(3 + parameters.size())).U16(function);
  for (std::uint16_t p : parameters) b.U16(p);
  return b.vector();
}

PlaceableFields Placeable(void (*change)(PlaceableFields&)) { return fixtures::Changed(change); }

// Pins down which answer belongs to which kind of damage. A file recognised as neither format gets
// kind None and the fault NotPlaceable, even when it resembles an enhanced metafile. Once the
// format is recognised, the kind is reported along with the fault.
TEST(MetafileReader, StatusAndKind) {
  struct Case {
    const char* name;
    ByteWriter file;
    Status status;
    MetafileFault fault;
    MetafileKind kind;
  };
  // The default enhanced file has 120 bytes: a header record of 100 and an end-of-file record of
  // 20. That is why total sizes of 99 and 100 fail differently, and why a file of 119 bytes is one
  // short. Declaring more bytes than are present is a ReadError, whereas values that contradict
  // each other are Invalid. A placeable header has 22 bytes, so 21 are too few to recognise it.
  const Case cases[] = {
      {"Enhanced", MakeEmf({}), Status::Ok, MetafileFault::None, MetafileKind::Enhanced},
      {"EnhancedTotalSizeZero", MakeEmf(Emf([](EmfFields& f) { f.totalSize = 0; })), Status::Invalid,
       MetafileFault::EnhancedSizeBelowHeader, MetafileKind::Enhanced},
      {"EnhancedTotalSize99", MakeEmf(Emf([](EmfFields& f) { f.totalSize = 99; })), Status::Invalid,
       MetafileFault::EnhancedSizeBelowHeader, MetafileKind::Enhanced},
      // The total size then holds the header record alone, no end-of-file record.
      {"EnhancedTotalSizeIsHeader", MakeEmf(Emf([](EmfFields& f) { f.totalSize = 100; })), Status::Invalid,
       MetafileFault::NoEndRecord, MetafileKind::Enhanced},
      {"EnhancedCutShort", MakeEmf(Emf([](EmfFields& f) { f.fileSize = 119; })), Status::ReadError,
       MetafileFault::EnhancedCutShort, MetafileKind::Enhanced},
      {"EnhancedTotalSizeHuge", MakeEmf(Emf([](EmfFields& f) { f.totalSize = 0xFFFFFFFF; })), Status::ReadError,
       MetafileFault::EnhancedCutShort, MetafileKind::Enhanced},
      {"EnhancedNoReferenceMillimetres", MakeEmf(Emf([](EmfFields& f) { f.deviceMillimetres[1] = 0; })),
       Status::Invalid, MetafileFault::BadReferenceDevice, MetafileKind::Enhanced},
      {"EnhancedNegativeReferencePixels", MakeEmf(Emf([](EmfFields& f) { f.devicePixels[0] = -1024; })),
       Status::Invalid, MetafileFault::BadReferenceDevice, MetafileKind::Enhanced},
      {"EnhancedFrameReversed", MakeEmf(Emf([](EmfFields& f) { f.frame[2] = -1; })), Status::Invalid,
       MetafileFault::NegativeExtent, MetafileKind::Enhanced},
      {"EnhancedTooLarge", MakeEmf(Emf([](EmfFields& f) {
         // The frame is 2^32 - 1 wide, which already overflows 32-bit subtraction. Multiplied by
         // 2^31 - 1 pixels it comes just below 2^63, and divided by 100 hundredths of a millimetre
         // it is about 9.2e16 pixels, far beyond an int32. The reader has to notice this instead
         // of returning a wrapped width.
         f.frame[0] = INT32_MIN;
         f.frame[2] = INT32_MAX;
         f.devicePixels[0] = INT32_MAX;
         f.deviceMillimetres[0] = 1;
       })),
       Status::Invalid, MetafileFault::TooLarge, MetafileKind::Enhanced},
      // Not enhanced: exactly 100 bytes, or a wrong record type or signature.
      {"EnhancedOfOnlyAHeader", MakeEmf(Emf([](EmfFields& f) { f.fileSize = 100; })), Status::Invalid,
       MetafileFault::NotPlaceable, MetafileKind::None},
      {"EnhancedWrongType", MakeEmf(Emf([](EmfFields& f) { f.type = 2; })), Status::Invalid,
       MetafileFault::NotPlaceable, MetafileKind::None},
      {"EnhancedWrongSignature", MakeEmf(Emf([](EmfFields& f) { f.signature = 0x464D4521; })), Status::Invalid,
       MetafileFault::NotPlaceable, MetafileKind::None},
      {"Placeable", MakePlaceable({}), Status::Ok, MetafileFault::None, MetafileKind::Placeable},
      {"PlaceableHeaderOnly", MakePlaceable(Placeable([](PlaceableFields& f) { f.body.clear(); })),
       Status::Invalid, MetafileFault::BadHeaderRecord, MetafileKind::Placeable},
      {"PlaceableCutInHeader", MakePlaceable({}).Resize(21), Status::Invalid, MetafileFault::NotPlaceable,
       MetafileKind::None},
      {"Empty", ByteWriter(), Status::Invalid, MetafileFault::NotPlaceable, MetafileKind::None},
      {"WrongKey", MakePlaceable(Placeable([](PlaceableFields& f) { f.key = 0x9AC6CDD6; })), Status::Invalid,
       MetafileFault::NotPlaceable, MetafileKind::None},
      {"WrongChecksum", MakePlaceable(Placeable([](PlaceableFields& f) { f.checksumFlip = 0x8000; })),
       Status::Invalid, MetafileFault::BadChecksum, MetafileKind::Placeable},
      {"PlaceableBoxReversed", MakePlaceable(Placeable([](PlaceableFields& f) {
         // The box is left, top, right, bottom, so this makes the height -1 and leaves the width
         // alone.
         f.box[1] = 10;
         f.box[3] = 9;
       })),
       Status::Invalid, MetafileFault::NegativeExtent, MetafileKind::Placeable},
      {"PlainWindowsMetafile", ByteWriter(fixtures::WmfBody()), Status::Invalid, MetafileFault::NotPlaceable,
       MetafileKind::None},
      {"Text", ByteWriter().Text("This is not a picture, only text.\n"), Status::Invalid, MetafileFault::NotPlaceable,
       MetafileKind::None},
  };
  for (const Case& c : cases) {
    // The second argument is the screen's pixels per inch. It affects the size of a placeable
    // metafile, which this test does not look at, so the ordinary 96 will do.
    const formats::MetafileInfo info = ReadMetafile(c.file.View(), 96);
    // EXPECT lets the loop go on after a mismatch, so one run shows all the rows that fail; the
    // name tells them apart.
    EXPECT_EQ(info.status, c.status) << c.name;
    EXPECT_EQ(info.fault, c.fault) << c.name;
    EXPECT_EQ(info.kind, c.kind) << c.name;
  }
}

// One framing fault per file; everything else about each file is sound.
TEST(MetafileReader, RecordFraming) {
  using fixtures::EmfRecord;
  using fixtures::MakeWmf;
  using fixtures::WmfFields;
  using fixtures::WmfRecord;
  // Changes the Windows metafile inside and wraps it in a placeable header with default fields.
  // The header is sound in these rows, so the fault has to come from the body.
  auto wmf = [](void (*change)(WmfFields&)) {
    PlaceableFields p;
    p.body = MakeWmf(fixtures::Changed(change));
    return MakePlaceable(p);
  };
  // The name does not match the type: what matters is that 4 bytes of contents are enough, so a
  // record of 12 bytes is complete.
  constexpr std::uint32_t kComment = 25;     // EMR_SETBKCOLOR, whose contents are its colour alone
  constexpr std::uint16_t kSetBkColor = 0x201;
  struct Case {
    const char* name;
    ByteWriter file;
    MetafileFault fault;  // None: the file is read
  };
  // EmfRecord takes a type, the size the record declares and the bytes of contents it really has.
  // With 8 bytes of type and size, 8 of contents make an honest 16. Sizes 0 and 4 are below those
  // 8 bytes, 14 is not a multiple of 4, and 4000 runs past the total. 0xFFFFFFFC is aligned, but
  // added to the record's offset of 100 in 32 bits it would wrap to 96 and seem to fit. WmfRecord
  // counts its size in 16-bit words instead: 3 for size and function plus 4 bytes of parameters
  // make 5.
  const Case cases[] = {
      {"EnhancedWithARecord", MakeEmf(Emf([](EmfFields& f) { f.records = {EmfRecord(kComment, 16, 8)}; })),
       MetafileFault::None},
      {"EnhancedHeaderOfItsFixedPart", MakeEmf(Emf([](EmfFields& f) {
         // A header may end after its 88-byte fixed part. The next record then begins at offset
         // 88, so the reader must step by the header's own size and not by a constant 100. The
         // total is again 88 + 12 + 20 = 120.
         f.headerBytes = 88;
         f.records = {EmfRecord(kComment, 12, 4)};
       })),
       MetafileFault::None},
      {"EnhancedHeaderRecordTooShort", MakeEmf(Emf([](EmfFields& f) { f.headerRecordSize = 84; })),
       MetafileFault::BadHeaderRecord},
      {"EnhancedHeaderRecordSizeZero", MakeEmf(Emf([](EmfFields& f) { f.headerRecordSize = 0; })),
       MetafileFault::RecordTooSmall},
      {"EnhancedHeaderRecordMisaligned", MakeEmf(Emf([](EmfFields& f) { f.headerRecordSize = 102; })),
       MetafileFault::RecordMisaligned},
      {"EnhancedHeaderRecordPastTotal", MakeEmf(Emf([](EmfFields& f) { f.headerRecordSize = 124; })),
       MetafileFault::RecordOutside},
      // A record of size 0 made the system's player loop forever.
      {"EnhancedRecordSizeZero", MakeEmf(Emf([](EmfFields& f) { f.records = {EmfRecord(kComment, 0, 8)}; })),
       MetafileFault::RecordTooSmall},
      {"EnhancedRecordSizeFour", MakeEmf(Emf([](EmfFields& f) { f.records = {EmfRecord(kComment, 4, 8)}; })),
       MetafileFault::RecordTooSmall},
      {"EnhancedRecordMisaligned", MakeEmf(Emf([](EmfFields& f) { f.records = {EmfRecord(kComment, 14, 8)}; })),
       MetafileFault::RecordMisaligned},
      {"EnhancedRecordPastTotal", MakeEmf(Emf([](EmfFields& f) { f.records = {EmfRecord(kComment, 4000, 8)}; })),
       MetafileFault::RecordOutside},
      {"EnhancedRecordSizeHuge",
       MakeEmf(Emf([](EmfFields& f) { f.records = {EmfRecord(kComment, 0xFFFFFFFC, 8)}; })),
       MetafileFault::RecordOutside},
      {"EnhancedEndRecordPastTotal", MakeEmf(Emf([](EmfFields& f) { f.lastSize = 24; })),
       MetafileFault::RecordOutside},
      {"EnhancedEndRecordShortOfTotal", MakeEmf(Emf([](EmfFields& f) { f.lastSize = 16; })),
       MetafileFault::RecordOutside},  // leaves 4 bytes that cannot hold a record
      {"EnhancedTotalPastTheEnd", MakeEmf(Emf([](EmfFields& f) {
         // The records have to fill the declared total exactly. The walk goes on behind the
         // end-of-file record and reads the 8 zero bytes as a record of size 0, which is the fault
         // expected here.
         f.totalSize = 128;
         f.fileSize = 128;  // 8 zero bytes after the end-of-file record
       })),
       MetafileFault::RecordTooSmall},
      {"EnhancedNoEndRecord", MakeEmf(Emf([](EmfFields& f) { f.lastType = kComment; })),
       MetafileFault::NoEndRecord},
      {"EnhancedEndRecordNotLast", MakeEmf(Emf([](EmfFields& f) {
         // Type 14 is the end-of-file record, here complete at 8 + 12 = 20 bytes. It does not
         // count as the end because another record follows it; the last record in the total must
         // be the one of this type.
         f.records = {EmfRecord(14, 20, 12)};
         f.lastType = kComment;
       })),
       MetafileFault::NoEndRecord},
      {"EnhancedCountAboveRecords", MakeEmf(Emf([](EmfFields& f) { f.recordCount = 3; })),
       MetafileFault::WrongRecordCount},
      {"EnhancedCountBelowRecords", MakeEmf(Emf([](EmfFields& f) {
         // The count includes the header and the end-of-file record, so this file has three
         // records and declares two. The row above declares three for a file of two.
         f.records = {EmfRecord(kComment, 16, 8)};
         f.recordCount = 2;
       })),
       MetafileFault::WrongRecordCount},
      {"EnhancedCountZero", MakeEmf(Emf([](EmfFields& f) { f.recordCount = 0; })), MetafileFault::WrongRecordCount},

      {"WindowsWithARecord", wmf([](WmfFields& f) { f.records = {WmfRecord(5, kSetBkColor, 4)}; }),
       MetafileFault::None},
      {"WindowsBytesAfterTheEnd", wmf([](WmfFields& f) { f.trailing = 7; }), MetafileFault::None},
      {"WindowsHeaderEightWords", wmf([](WmfFields& f) { f.headerWords = 8; }), MetafileFault::BadHeaderRecord},
      {"WindowsHeaderTenWords", wmf([](WmfFields& f) { f.headerWords = 10; }), MetafileFault::BadHeaderRecord},
      {"WindowsCutInItsHeader", wmf([](WmfFields&) {}).Resize(formats::kPlaceableHeaderSize + 17),
       MetafileFault::BadHeaderRecord},
      {"WindowsSizePastTheFile", wmf([](WmfFields& f) { f.sizeWords = 13; }), MetafileFault::DeclaredSizeOutside},
      {"WindowsSizeHuge", wmf([](WmfFields& f) { f.sizeWords = 0xFFFFFFFF; }), MetafileFault::DeclaredSizeOutside},
      {"WindowsRecordSizeZero", wmf([](WmfFields& f) { f.records = {WmfRecord(0, kSetBkColor, 4)}; }),
       MetafileFault::RecordTooSmall},
      {"WindowsRecordTwoWords", wmf([](WmfFields& f) { f.records = {WmfRecord(2, kSetBkColor, 4)}; }),
       MetafileFault::RecordTooSmall},
      {"WindowsEndRecordSizeZero", wmf([](WmfFields& f) {
         // Function 0 marks the end record, but this one declares a size of 0. The size must be
         // checked before the function is looked at, or the file would pass as properly ended.
         f.records = {WmfRecord(0, 0)};
         f.endRecord = false;
       }),
       MetafileFault::RecordTooSmall},
      {"WindowsRecordPastTheFile", wmf([](WmfFields& f) { f.records = {WmfRecord(1000, kSetBkColor, 4)}; }),
       MetafileFault::RecordOutside},
      {"WindowsRecordSizeHuge", wmf([](WmfFields& f) { f.records = {WmfRecord(0xFFFFFFFF, kSetBkColor, 4)}; }),
       MetafileFault::RecordOutside},
      {"WindowsCutInARecordHeader", wmf([](WmfFields& f) {
         // The 5 stray bytes are one short of the 6 that hold a record's size and function. The
         // reader must refuse them as outside the file before it reads either field.
         f.records = {WmfRecord(5, kSetBkColor, 4)};
         f.endRecord = false;
         f.trailing = 5;
       }),
       MetafileFault::RecordOutside},
      {"WindowsNoEndRecord", wmf([](WmfFields& f) {
         // Without stray bytes the walk arrives exactly at the end of the body. Nothing lies
         // outside, so the fault is the lack of an end record and not a cut one.
         f.records = {WmfRecord(5, kSetBkColor, 4)};
         f.endRecord = false;
       }),
       MetafileFault::NoEndRecord},
  };
  for (const Case& c : cases) {
    const formats::MetafileInfo info = ReadMetafile(c.file.View(), 96);
    EXPECT_EQ(info.fault, c.fault) << c.name;
    // Framing faults are Invalid and not ReadError, even when a record claims to reach past the
    // file: the bytes are there, but their sizes disagree.
    EXPECT_EQ(info.status, c.fault == MetafileFault::None ? Status::Ok : Status::Invalid) << c.name;
    // The format is recognised before the records are walked, so the kind must be known even for a
    // file that is refused.
    EXPECT_NE(info.kind, MetafileKind::None) << c.name;
  }
}

// An enhanced metafile of these records and a handle table of handles
// entries (the metafile's own and one for the records' objects).
ByteWriter EmfOf(std::vector<std::vector<std::uint8_t>> records, std::uint16_t handles = 2) {
  EmfFields f;
  f.records = std::move(records);
  ByteWriter file = MakeEmf(f);
  // The header's handle count is the 16-bit field at offset 56. It can be patched in the finished
  // bytes because an enhanced metafile carries no checksum. Entry 0 belongs to the metafile, so 2
  // handles leave index 1 for an object, and 1 leaves none.
  file.PutU16(56, handles);
  return file;
}

// A placeable metafile of these records, with an object table of slots.
ByteWriter WmfOf(std::vector<std::vector<std::uint8_t>> records, std::uint16_t slots = 1) {
  fixtures::WmfFields f;
  f.records = std::move(records);
  // This is the count the body's header declares. Slots of a Windows metafile start at 0 with none
  // reserved, so one slot holds one object.
  f.objects = slots;
  PlaceableFields p;
  p.body = fixtures::MakeWmf(f);
  return MakePlaceable(p);
}

// One record per file, each as a recorder writes it, then with the one lie
// that would send the system's player past the record, past its object
// table, or to an address taken from the file.
TEST(MetafileReader, RecordContents) {
  namespace mr = fixtures::metafile_records;
  mr::Dib dib;  // 8 bits, 4 x 3, four colours, 12 bytes of bits
  // Run-length bits cannot be measured from width and height, so sizeImage has to give their
  // length. Here it equals the 6 bytes really present, and the rows below set it to 0 or 7 to
  // break that.
  mr::Dib rle = dib;
  rle.compression = 1;
  rle.sizeImage = 6;
  rle.bitsBytes = 6;
  // Compression 3 puts colour masks in place of a colour table, hence no colours. A row of four
  // 16-bit pixels takes 8 bytes, and three rows take 24.
  mr::Dib fields;
  fields.bitCount = 16;
  fields.compression = 3;
  fields.coloursUsed = 0;
  fields.colourBytes = 0;
  fields.bitsBytes = 24;
  mr::Dib top = dib;
  // A negative height means the top row is stored first. The size of the bits follows from its
  // magnitude, so the same 12 bytes suffice.
  top.height = -3;
  // Four 32-bit pixels take 16 bytes a row, 48 for three rows. Compression 0 means no masks are
  // involved.
  mr::Dib argb = fields;
  argb.bitCount = 32;
  argb.compression = 0;
  argb.bitsBytes = 48;
  // Takes the bitmap by value, so a row's change does not leak into the base bitmap or into later
  // rows.
  auto withDib = [](mr::Dib d, void (*change)(mr::Dib&)) {
    change(d);
    return d;
  };
  struct Case {
    const char* name;
    ByteWriter file;
    MetafileFault fault;
  };
  // The helpers take what a record really holds and what it claims as separate arguments:
  // Polygon16(3, 4) holds three points and claims four. A claim of 0x40000000 points at 4 bytes
  // each is 2^32 bytes, which wraps to 0 in 32 bits and would then seem to fit. In PolyPolygon16
  // the counts must also agree with the total: 3 + 5 asks for eight points where seven are given.
  // RecordFieldsOutside is expected where data would lie past the record, and BadRecordValue where
  // the data fits but its value is unusable.
  const Case cases[] = {
      // Points, counts and the like.
      {"Polygon16", EmfOf({mr::Polygon16(3, 3)}), MetafileFault::None},
      {"Polygon16CountPastRecord", EmfOf({mr::Polygon16(3, 4)}), MetafileFault::RecordFieldsOutside},
      {"Polygon16CountHuge", EmfOf({mr::Polygon16(3, 0x40000000)}), MetafileFault::RecordFieldsOutside},
      {"PolyPolygon16", EmfOf({mr::PolyPolygon16({3, 4}, 7, 7)}), MetafileFault::None},
      {"PolyPolygon16PointsPastRecord", EmfOf({mr::PolyPolygon16({3, 4}, 7, 8)}), MetafileFault::RecordFieldsOutside},
      {"PolyPolygon16DrawsMoreThanGiven", EmfOf({mr::PolyPolygon16({3, 5}, 7, 7)}), MetafileFault::BadRecordValue},
      {"Rectangle", EmfOf({mr::Rectangle()}), MetafileFault::None},
      {"RectangleCutShort", EmfOf({mr::Rectangle(16)}), MetafileFault::RecordFieldsOutside},
      {"GradientFill", EmfOf({mr::GradientFill(0, 1)}), MetafileFault::None},
      {"GradientFillVertexPastVertices", EmfOf({mr::GradientFill(0, 2)}), MetafileFault::BadRecordValue},
      {"GdiComment", EmfOf({mr::GdiComment(12, 12)}), MetafileFault::None},
      {"GdiCommentPastRecord", EmfOf({mr::GdiComment(12, 13)}), MetafileFault::RecordFieldsOutside},

      // Text.
      {"ExtTextOutW", EmfOf({mr::ExtTextOutW({})}), MetafileFault::None},
      {"ExtTextOutWNoSpacing", EmfOf({mr::ExtTextOutW({u"Tavik", 5, -1, false, 0, 0})}), MetafileFault::None},
      {"ExtTextOutWCountPastString", EmfOf({mr::ExtTextOutW({u"Tavik", 200, -1, false, 0, 0})}),
       MetafileFault::RecordFieldsOutside},
      {"ExtTextOutWStringOffsetPastRecord", EmfOf({mr::ExtTextOutW({u"Tavik", 5, 4000, true, 5, 0})}),
       MetafileFault::RecordFieldsOutside},
      {"ExtTextOutWSpacingShort", EmfOf({mr::ExtTextOutW({u"Tavik", 5, -1, true, 4, 0})}),
       MetafileFault::RecordFieldsOutside},
      // With ETO_PDY each character has an x and a y.
      {"ExtTextOutWSpacingOfPairs", EmfOf({mr::ExtTextOutW({u"Tavik", 5, -1, true, 5, 0x2000})}),
       MetafileFault::RecordFieldsOutside},

      // Bitmaps.
      {"StretchDiBits", EmfOf({mr::StretchDiBits(dib)}), MetafileFault::None},
      {"StretchDiBitsTopDown", EmfOf({mr::StretchDiBits(top)}), MetafileFault::None},
      {"StretchDiBitsBitFields", EmfOf({mr::StretchDiBits(fields)}), MetafileFault::None},
      {"StretchDiBitsRunLength", EmfOf({mr::StretchDiBits(rle)}), MetafileFault::None},
      {"StretchDiBitsBitsPastRecord",
       EmfOf({mr::StretchDiBits(withDib(dib, [](mr::Dib& d) { d.bitsBytes = 8; }))}), MetafileFault::BadRecordBitmap},
      {"StretchDiBitsTallerThanItsBits",
       EmfOf({mr::StretchDiBits(withDib(dib, [](mr::Dib& d) { d.height = 4; }))}), MetafileFault::BadRecordBitmap},
      {"StretchDiBitsColoursPastHeader",
       EmfOf({mr::StretchDiBits(withDib(dib, [](mr::Dib& d) { d.coloursUsed = 5; }))}),
       MetafileFault::BadRecordBitmap},
      {"StretchDiBitsMoreColoursThanDepth",
       EmfOf({mr::StretchDiBits(withDib(dib, [](mr::Dib& d) {
         // One bit a pixel allows two colours. The three declared are really there, 12 bytes at 4
         // each, and the 12 bytes of bits still cover three rows of 4. That leaves the colour
         // count against the depth as the only contradiction.
         d.bitCount = 1;
         d.coloursUsed = 3;
         d.colourBytes = 12;
       }))}),
       MetafileFault::BadRecordBitmap},
      {"StretchDiBitsHeaderOfOddSize",
       EmfOf({mr::StretchDiBits(withDib(dib, [](mr::Dib& d) { d.headerSize = 44; }))}),
       MetafileFault::BadRecordBitmap},
      {"StretchDiBitsDepthSeven", EmfOf({mr::StretchDiBits(withDib(dib, [](mr::Dib& d) { d.bitCount = 7; }))}),
       MetafileFault::BadRecordBitmap},
      {"StretchDiBitsRunLengthWithoutSize",
       EmfOf({mr::StretchDiBits(withDib(rle, [](mr::Dib& d) { d.sizeImage = 0; }))}), MetafileFault::BadRecordBitmap},
      {"StretchDiBitsRunLengthPastBits",
       EmfOf({mr::StretchDiBits(withDib(rle, [](mr::Dib& d) { d.sizeImage = 7; }))}), MetafileFault::BadRecordBitmap},
      {"StretchDiBitsMaskWithoutBits",
       EmfOf({mr::StretchDiBits(withDib(fields, [](mr::Dib& d) { d.masks[1] = 0; }))}),
       MetafileFault::BadRecordBitmap},
      {"StretchDiBitsMasksOverlap",
       EmfOf({mr::StretchDiBits(withDib(fields, [](mr::Dib& d) { d.masks[1] = 0x0FE0; }))}),
       MetafileFault::BadRecordBitmap},
      {"StretchDiBitsTooManyPixels", EmfOf({mr::StretchDiBits(withDib(dib, [](mr::Dib& d) {
         // That is 2^29 pixels, at 8 bits each half a gibibyte of bits claimed by a record that
         // holds 12 bytes.
         d.width = 1 << 15;
         d.height = 1 << 14;
       }))}),
       MetafileFault::BadRecordBitmap},
      // Only the rows the record holds are read.
      {"SetDiBitsToDeviceTwoScans",
       EmfOf({mr::SetDiBitsToDevice(withDib(dib, [](mr::Dib& d) { d.bitsBytes = 8; }), 2)}), MetafileFault::None},
      {"SetDiBitsToDeviceThreeScansInTwoRows",
       EmfOf({mr::SetDiBitsToDevice(withDib(dib, [](mr::Dib& d) { d.bitsBytes = 8; }), 3)}),
       MetafileFault::BadRecordBitmap},
      {"AlphaBlend", EmfOf({mr::AlphaBlend(argb, 48)}), MetafileFault::None},
      // Its bits are copied into a bitmap made from the header.
      {"AlphaBlendCopiesMoreThanTheBitmap",
       EmfOf({mr::AlphaBlend(withDib(argb, [](mr::Dib& d) { d.bitsBytes = 52; }), 52)}),
       MetafileFault::BadRecordBitmap},
      {"MaskBlt", EmfOf({mr::MaskBlt(dib, true)}), MetafileFault::None},
      // The player makes a mask from wherever the mask's offset points.
      {"MaskBltWithoutMask", EmfOf({mr::MaskBlt(dib, false)}), MetafileFault::BadRecordBitmap},

      // Palettes, regions, brushes, pens, fonts.
      {"CreatePalette", EmfOf({mr::CreatePalette(3, 3)}), MetafileFault::None},
      {"CreatePaletteEntriesPastRecord", EmfOf({mr::CreatePalette(3, 4)}), MetafileFault::RecordFieldsOutside},
      {"ExtSelectClipRgn", EmfOf({mr::ExtSelectClipRgn(mr::RegionData(2, 2))}), MetafileFault::None},
      {"ExtSelectClipRgnOfNothing", EmfOf({mr::ExtSelectClipRgn({})}), MetafileFault::None},
      {"ExtSelectClipRgnRectanglesPastRecord", EmfOf({mr::ExtSelectClipRgn(mr::RegionData(2, 3))}),
       MetafileFault::RecordFieldsOutside},
      {"ExtSelectClipRgnOddHeader", EmfOf({mr::ExtSelectClipRgn(mr::RegionData(2, 2, 36))}),
       MetafileFault::BadRecordValue},
      {"FillRgn", EmfOf({mr::CreateBrushIndirect(0), mr::FillRgn(mr::RegionData(1, 1), 1)}), MetafileFault::None},
      {"FillRgnBrushPastTable", EmfOf({mr::FillRgn(mr::RegionData(1, 1), 2)}), MetafileFault::BadObjectIndex},
      {"CreateBrushHatched", EmfOf({mr::CreateBrushIndirect(2, 3)}), MetafileFault::None},
      // BS_DIBPATTERNPT, BS_DIBPATTERN, BS_PATTERN: the hatch field would be
      // taken for an address, a memory handle, a bitmap handle.
      {"CreateBrushPatternByAddress", EmfOf({mr::CreateBrushIndirect(6, 0x1000)}), MetafileFault::BadRecordValue},
      {"CreateBrushPatternByHandle", EmfOf({mr::CreateBrushIndirect(5, 0x1000)}), MetafileFault::BadRecordValue},
      {"CreateBrushPatternByBitmap", EmfOf({mr::CreateBrushIndirect(3, 0x1000)}), MetafileFault::BadRecordValue},
      {"ExtCreatePen", EmfOf({mr::ExtCreatePen(4, 4)}), MetafileFault::None},
      {"ExtCreatePenStylesPastRecord", EmfOf({mr::ExtCreatePen(4, 5)}), MetafileFault::RecordFieldsOutside},
      {"ExtCreatePenMillionsWide", EmfOf({mr::ExtCreatePen(4, 4, 4000000)}), MetafileFault::BadRecordValue},
      {"ExtCreateFontIndirectW", EmfOf({mr::ExtCreateFontIndirectW(true)}), MetafileFault::None},
      {"ExtCreateFontFaceWithoutEnd", EmfOf({mr::ExtCreateFontIndirectW(false)}), MetafileFault::BadRecordValue},

      // The object table: entry 0 is the metafile's own.
      {"SelectObject", EmfOf({mr::CreateBrushIndirect(0), mr::SelectObject(1)}), MetafileFault::None},
      {"SelectStockObject", EmfOf({mr::SelectObject(0x80000004)}), MetafileFault::None},
      {"SelectObjectPastTable", EmfOf({mr::SelectObject(2)}), MetafileFault::BadObjectIndex},
      {"DeleteTheMetafileItself", EmfOf({mr::DeleteObject(0)}), MetafileFault::BadObjectIndex},
      // No stock objects for deletion: the player indexes its table with it.
      {"DeleteStockObject", EmfOf({mr::DeleteObject(0x80000004)}), MetafileFault::BadObjectIndex},
      {"CreateIntoTheMetafilesEntry", EmfOf({mr::CreatePalette(3, 3)}, 1), MetafileFault::BadObjectIndex},
      {"NoHandleTable", EmfOf({}, 0), MetafileFault::BadObjectIndex},

      // Windows metafiles.
      {"WindowsPolygon", WmfOf({mr::MetaPolygon(3, 3)}), MetafileFault::None},
      {"WindowsPolygonCountPastRecord", WmfOf({mr::MetaPolygon(3, 4)}), MetafileFault::RecordFieldsOutside},
      {"WindowsPolyPolygon", WmfOf({mr::MetaPolyPolygon({3, 4}, 7)}), MetafileFault::None},
      {"WindowsPolyPolygonPointsPastRecord", WmfOf({mr::MetaPolyPolygon({3, 5}, 7)}),
       MetafileFault::RecordFieldsOutside},
      // Read as a signed count, 0xFFFF takes one point off the total.
      {"WindowsPolyPolygonNegativeCount", WmfOf({mr::MetaPolyPolygon({3, 4, 0xFFFF}, 7)}),
       MetafileFault::BadRecordValue},
      {"WindowsTextOut", WmfOf({mr::MetaTextOut("Tavik", 5)}), MetafileFault::None},
      {"WindowsTextOutCountPastRecord", WmfOf({mr::MetaTextOut("Tavik", 9)}), MetafileFault::RecordFieldsOutside},
      {"WindowsTextOutNegativeCount", WmfOf({mr::MetaTextOut("Tavik", 0x8001)}), MetafileFault::BadRecordValue},
      {"WindowsExtTextOut", WmfOf({mr::MetaExtTextOut("Tavik", 5, 0x0004)}), MetafileFault::None},
      {"WindowsExtTextOutCountPastRecord", WmfOf({mr::MetaExtTextOut("Tavik", 9, 0x0004)}),
       MetafileFault::RecordFieldsOutside},
      {"WindowsStretchDib", WmfOf({mr::MetaStretchDib(dib)}), MetafileFault::None},
      {"WindowsStretchDibBitsPastRecord",
       WmfOf({mr::MetaStretchDib(withDib(dib, [](mr::Dib& d) { d.bitsBytes = 8; }))}), MetafileFault::BadRecordBitmap},
      {"WindowsDibPatternBrush", WmfOf({mr::MetaDibPatternBrush(dib)}), MetafileFault::None},
      // A brush is made from uncompressed bits only.
      {"WindowsDibPatternBrushRunLength", WmfOf({mr::MetaDibPatternBrush(rle)}), MetafileFault::BadRecordBitmap},
      {"WindowsSelectObject", WmfOf({mr::MetaCreateBrushIndirect(0), mr::MetaObject(0x012D, 0)}),
       MetafileFault::None},
      {"WindowsSelectObjectPastTable", WmfOf({mr::MetaCreateBrushIndirect(0), mr::MetaObject(0x012D, 1)}),
       MetafileFault::BadObjectIndex},
      // The table is as large as the creations, whatever the header says.
      {"WindowsDeleteInATableOfCreations", WmfOf({mr::MetaCreateBrushIndirect(0), mr::MetaObject(0x01F0, 0)}, 0),
       MetafileFault::None},
      {"WindowsDeletePastTable", WmfOf({mr::MetaObject(0x01F0, 3)}, 3), MetafileFault::BadObjectIndex},
      {"WindowsBrushPatternByAddress", WmfOf({mr::MetaCreateBrushIndirect(6)}), MetafileFault::BadRecordValue},
      {"WindowsFont", WmfOf({mr::MetaCreateFont(32, true)}), MetafileFault::None},
      {"WindowsFontFaceWithoutEnd", WmfOf({mr::MetaCreateFont(32, false)}), MetafileFault::BadRecordValue},
      // The player copies all 32 bytes of the face name.
      {"WindowsFontFaceShort", WmfOf({mr::MetaCreateFont(8, true)}), MetafileFault::RecordFieldsOutside},
      {"WindowsRegion", WmfOf({mr::MetaCreateRegion(1, 2)}), MetafileFault::None},
      {"WindowsRegionBandNotClosed", WmfOf({mr::MetaCreateRegion(1, 4)}), MetafileFault::BadRecordValue},
      {"WindowsRegionBandsPastRecord", WmfOf({mr::MetaCreateRegion(2, 2)}), MetafileFault::RecordFieldsOutside},
      {"WindowsEscape", WmfOf({mr::MetaEscape(6, 6)}), MetafileFault::None},
      {"WindowsEscapePastRecord", WmfOf({mr::MetaEscape(6, 7)}), MetafileFault::RecordFieldsOutside},
      {"WindowsCreatePalette", WmfOf({mr::MetaCreatePalette(2, 2)}), MetafileFault::None},
      {"WindowsCreatePalettePastRecord", WmfOf({mr::MetaCreatePalette(2, 3)}), MetafileFault::RecordFieldsOutside},
      {"WindowsRectangle", WmfOf({mr::MetaRectangle()}), MetafileFault::None},
      {"WindowsRectangleCutShort", WmfOf({mr::MetaRectangle(3)}), MetafileFault::RecordFieldsOutside},
  };
  // One bad record is enough to refuse the whole file: the status must be Invalid, not Ok with the
  // record skipped.
  for (const Case& c : cases) {
    const formats::MetafileInfo info = ReadMetafile(c.file.View(), 96);
    EXPECT_EQ(info.fault, c.fault) << c.name;
    EXPECT_EQ(info.status, c.fault == MetafileFault::None ? Status::Ok : Status::Invalid) << c.name;
  }
}

// The player's object table: the header's, or room for every object the
// body creates when that is more.
TEST(MetafileReader, PlaceableObjectSlots) {
  using fixtures::MakeWmf;
  using fixtures::WmfFields;
  // Function 0x02FC creates a brush. Its four words are the style, a colour of two words and the
  // hatch.
  const std::vector<std::uint8_t> brush = WindowsRecord(0x02FC, {0, 0, 0, 0});
  // Function 0x02FA creates a pen: style 0, a width of 1 in the first word of a point, then two
  // words of colour.
  const std::vector<std::uint8_t> pen = WindowsRecord(0x02FA, {0, 1, 0, 0, 0});
  // A font takes 18 bytes of fixed fields and a face name of 32 bytes, together 50 bytes or 25
  // words. The name therefore starts at word 9.
  std::vector<std::uint16_t> font(25, 0);
  font[9] = 'A';  // "A" and its terminating zero
  const std::vector<std::uint8_t> fontRecord = WindowsRecord(0x02FB, font);
  // Selecting and deleting name a slot by index, here the first one. Neither creates an object, so
  // neither should raise the count.
  const std::vector<std::uint8_t> select = WindowsRecord(0x012D, {0});
  const std::vector<std::uint8_t> remove = WindowsRecord(0x01F0, {0});
  // The parameters are the length, the characters, then y and x. Words are stored low byte first,
  // so 'h' goes in the low half to come out before 'i'.
  const std::vector<std::uint8_t> text = WindowsRecord(0x0521, {2, 'h' | 'i' << 8, 10, 20});
  struct Case {
    const char* name;
    std::uint16_t declared;
    std::vector<std::vector<std::uint8_t>> records;
    std::uint16_t expected;
  };
  // The expected value is the larger of the declared count and the number of creations. Brush, pen
  // and font against 1 declared give 3, while one brush against 9 declared leaves 9. In
  // DeletionsDoNotCount at most one object is alive at a time, yet three creations still give 3.
  // The estimate may be too large, but not too small for any order of creations and deletions.
  const Case cases[] = {
      {"NoObjects", 0, {text}, 0},
      {"AsDeclared", 3, {brush, select, pen, select, fontRecord, select}, 3},
      {"DeclaredMore", 9, {brush, select}, 9},
      {"DeclaredTooFew", 1, {brush, select, pen, select, fontRecord, select}, 3},
      // A deletion frees a slot only if it names a live object: not counted.
      {"DeletionsDoNotCount", 0, {brush, remove, brush, remove, pen}, 3},
      {"NothingButCreations", 0, std::vector<std::vector<std::uint8_t>>(5, pen), 5},
  };
  for (const Case& c : cases) {
    WmfFields f;
    f.objects = c.declared;
    f.records = c.records;
    PlaceableFields p;
    p.body = MakeWmf(f);
    const formats::MetafileInfo info = ReadMetafile(MakePlaceable(p).View(), 96);
    // ASSERT, because the slot count of a refused file would say nothing about the rule under
    // test.
    ASSERT_EQ(info.status, Status::Ok) << c.name;
    EXPECT_EQ(info.objectSlots, c.expected) << c.name;
  }
  // More creations than a header can declare: as many as it can.
  WmfFields many;
  // 70000 is above the 65535 that a 16-bit count can hold. The result must stop at that limit;
  // plain truncation would give 70000 - 65536 = 4464, a table far too small for the body.
  many.records.assign(70000, brush);
  PlaceableFields p;
  p.body = MakeWmf(many);
  const formats::MetafileInfo info = ReadMetafile(MakePlaceable(p).View(), 96);
  ASSERT_EQ(info.status, Status::Ok);
  EXPECT_EQ(info.objectSlots, 0xFFFF);
}

TEST(MetafileReader, EnhancedBitsAreTheTotalSize) {
  // ByteWriter after the total size belong to no metafile.
  ByteWriter file = MakeEmf({});
  // These bytes lie beyond the declared 120. Read as records they would break the framing, so an
  // Ok status shows that the walk stops at the total size and not at the end of the file.
  file.Fill(13, 0xEE);
  const formats::MetafileInfo info = ReadMetafile(file.View(), 96);
  ASSERT_EQ(info.status, Status::Ok);
  // A range is an offset and a length. It ends after the end-of-file record, leaving the 13 added
  // bytes out.
  EXPECT_EQ(info.bits, (ByteRange{0, 120}));
  // The reference device and the frame come back as the header states them, not converted to
  // pixels. The frame is in hundredths of a millimetre, so 2646 is 26.46 mm.
  EXPECT_EQ(info.devicePixelsX, 1024);
  EXPECT_EQ(info.devicePixelsY, 768);
  EXPECT_EQ(info.deviceMillimetresX, 271);
  EXPECT_EQ(info.deviceMillimetresY, 203);
  EXPECT_EQ(info.frame.right, 2646);
}

TEST(MetafileReader, PlaceableBitsAreTheBody) {
  const ByteWriter file = MakePlaceable({});
  const formats::MetafileInfo info = ReadMetafile(file.View(), 96);
  ASSERT_EQ(info.status, Status::Ok);
  // The placeable header is not part of the bits: the range starts at byte 22, where the ordinary
  // Windows metafile begins, and runs to the end of the file.
  EXPECT_EQ(info.bits, (ByteRange{22, fixtures::WmfBody().size()}));
  // Compares the bytes as well, since a correct offset and length alone would not show what they
  // select.
  EXPECT_EQ(fixtures::BytesOf(file, info.bits), fixtures::WmfBody());
}

// One axis at a time: the frame's width in 0.01 mm on a reference device of
// the given pixels and millimetres.
TEST(MetafileReader, EnhancedSizeFromTheReferenceDevice) {
  struct Case {
    std::int32_t left;
    std::int32_t right;
    std::int32_t pixels;
    std::int32_t millimetres;
    std::int32_t expected;
  };
  // The size is (right - left) * pixels / (millimetres * 100), with halves rounded up. In the
  // first row 2646 * 1024 / 27100 is 99.98, so 100. On a device of one pixel in one millimetre, a
  // frame of 50 gives 0.5 and becomes 1, 149 gives 1.49 and stays 1, and 150 gives 1.5 and becomes
  // 2. The row from -1323 shows that the extent counts, not the right edge. An empty frame is
  // accepted with size 0.
  const Case cases[] = {
      {0, 2646, 1024, 271, 100},    // 99.98: rounded, not cut off
      {0, 2645, 1024, 270, 100},    // 100.32
      {-1323, 1323, 1024, 271, 100},
      {0, 50, 1, 1, 1},             // exactly one half rounds up
      {0, 149, 1, 1, 1},
      {0, 150, 1, 1, 2},
      {0, 0, 1024, 271, 0},
      {0, 50800, 1920, 508, 1920},  // a 96-dpi screen's own width
      {0, 2540, 600, 25, 610},      // 600 dots in 25 mm, about 609.6 dpi, over one inch
  };
  for (const Case& c : cases) {
    EmfFields f;
    f.frame[0] = c.left;
    f.frame[2] = c.right;
    f.devicePixels[0] = c.pixels;
    f.deviceMillimetres[0] = c.millimetres;
    // The same numbers for the height, shifted into place.
    f.frame[1] = c.left;
    // Frame entries are left, top, right, bottom, while the device arrays hold x then y. Both axes
    // get equal numbers, so one expected value serves for width and height.
    f.frame[3] = c.right;
    f.devicePixels[1] = c.pixels;
    f.deviceMillimetres[1] = c.millimetres;
    const formats::MetafileInfo info = ReadMetafile(MakeEmf(f).View(), 96);
    ASSERT_EQ(info.status, Status::Ok) << c.right;
    EXPECT_EQ(info.width, c.expected) << c.left << ".." << c.right << " on " << c.pixels << "/" << c.millimetres;
    EXPECT_EQ(info.height, c.expected) << c.left << ".." << c.right << " on " << c.pixels << "/" << c.millimetres;
  }
}

// The frame is square and the millimetres are equal, so the device's pixels alone tell the axes
// apart: 10000 * 100 / 10000 is 100 across and 10000 * 300 / 10000 is 300 down. A reader that
// mixed up the axes would pass the previous test but not this one.
TEST(MetafileReader, EnhancedWidthAndHeightUseTheirOwnAxes) {
  EmfFields f;
  f.frame[0] = 0;
  f.frame[1] = 0;
  f.frame[2] = 10000;
  f.frame[3] = 10000;
  f.devicePixels[0] = 100;
  f.devicePixels[1] = 300;
  f.deviceMillimetres[0] = 100;
  f.deviceMillimetres[1] = 100;
  const formats::MetafileInfo info = ReadMetafile(MakeEmf(f).View(), 96);
  ASSERT_EQ(info.status, Status::Ok);
  EXPECT_EQ(info.width, 100);
  EXPECT_EQ(info.height, 300);
}

// A recorder that sizes its frame from the reference device (frame =
// pixels x mm x 100 / device pixels, rounded) gets its pixels back, on
// 96-dpi screens of several sizes, each with its size in whole millimetres
// (pixels x 25.4 / 96, rounded).
TEST(MetafileReader, EnhancedRoundTripOnNinetySixDpiReferences) {
  struct Reference {
    std::int32_t pixels;
    std::int32_t millimetres;
  };
  const Reference references[] = {{640, 169}, {800, 212}, {1024, 271}, {768, 203},
                                  {1280, 339}, {1920, 508}, {1080, 286}, {2560, 677}};
  for (const Reference& r : references) {
    for (std::int32_t pixels = 1; pixels <= 20000; ++pixels) {
      const std::int64_t hundredths = std::int64_t{r.millimetres} * 100;
      // Adding half the divisor before an integer division rounds to nearest; doubling both sides
      // keeps that half whole. For 100 pixels on 1024/271 this is 5421024 / 2048, so 2646, which
      // the reader must turn back into 100. A pixel is about 26 hundredths of a millimetre, so an
      // error of half a hundredth cannot move the result to another pixel. The largest doubled
      // product is 20000 * 67700 * 2, above the int32 limit, hence the 64-bit arithmetic.
      const std::int32_t frame =
          static_cast<std::int32_t>((std::int64_t{pixels} * hundredths * 2 + r.pixels) / (2 * std::int64_t{r.pixels}));
      EmfFields f;
      f.frame[2] = frame;
      f.frame[3] = frame;
      f.devicePixels[0] = f.devicePixels[1] = r.pixels;
      f.deviceMillimetres[0] = f.deviceMillimetres[1] = r.millimetres;
      const formats::MetafileInfo info = ReadMetafile(MakeEmf(f).View(), 96);
      // ASSERT stops at the first mismatch; with 8 references and 20000 sizes, a wrong formula
      // could otherwise print up to 160000 failures.
      ASSERT_EQ(info.width, pixels) << r.pixels << "/" << r.millimetres << " frame " << frame;
    }
  }
}

TEST(MetafileReader, PlaceableSizeFromUnitsPerInch) {
  struct Case {
    std::int32_t left;
    std::int32_t right;
    std::uint16_t unitsPerInch;
    std::int32_t screenPixelsPerInch;
    std::int32_t expected;
  };
  // The size is (right - left) * screen pixels per inch / units per inch, halves rounded up: 100 *
  // 120 / 96 is 125, and 1 * 2 / 4 is 0.5, so 1. Zero in either resolution stands for 96 and must
  // not reach the division. The widest box has 65535 units, and times 32768 that is 2147450880,
  // just below the int32 limit of 2147483647, so it must still be accepted.
  const Case cases[] = {
      {0, 1440, 1440, 96, 96},     // one inch in twips
      {0, 1440, 1440, 120, 120},
      {0, 100, 0, 96, 100},        // 0 units per inch are 96
      {0, 100, 96, 120, 125},
      {-100, 100, 96, 96, 200},
      {0, 1, 4, 2, 1},             // 0.5 rounds up
      {0, 1, 5, 2, 0},             // 0.4
      {0, 2, 3, 1, 1},             // 0.67
      {-32768, 32767, 1, 32768, 2147450880},  // the widest box, still an int32
      {0, 100, 96, 0, 100},        // no screen resolution: 96
  };
  for (const Case& c : cases) {
    PlaceableFields f;
    // Left and top are equal, as are right and bottom, so the box is square and one expected value
    // checks both axes.
    f.box[0] = f.box[1] = c.left;
    f.box[2] = f.box[3] = c.right;
    f.unitsPerInch = c.unitsPerInch;
    const formats::MetafileInfo info = ReadMetafile(MakePlaceable(f).View(), c.screenPixelsPerInch);
    ASSERT_EQ(info.status, Status::Ok) << c.left << ".." << c.right;
    EXPECT_EQ(info.width, c.expected) << c.left << ".." << c.right << " at " << c.unitsPerInch << " to "
                                      << c.screenPixelsPerInch;
    EXPECT_EQ(info.height, c.expected) << c.left << ".." << c.right;
    // The reader reports the resolution it worked with, so a 0 in the file comes back as 96.
    EXPECT_EQ(info.unitsPerInch, c.unitsPerInch != 0 ? c.unitsPerInch : 96);
  }
}

TEST(MetafileReader, PlaceableTooLargeForTheScreen) {
  PlaceableFields f;
  f.box[0] = -32768;
  f.box[2] = 32767;
  f.unitsPerInch = 1;
  // The same widest box passed in the previous test at 32768 pixels per inch. At 2^20 it would be
  // 65535 * 1048576, about 6.9e10 pixels, so whether a file is too large depends on the screen as
  // well as on the file.
  const formats::MetafileInfo info = ReadMetafile(MakePlaceable(f).View(), 1 << 20);
  EXPECT_EQ(info.status, Status::Invalid);
  EXPECT_EQ(info.fault, MetafileFault::TooLarge);
}

TEST(MetafileReader, PlaceableChecksumCoversEveryWord) {
  // Flipping a bit in any byte after the key (which is tested on its own)
  // and before the checksum breaks it.
  for (std::size_t offset = 4; offset < 20; ++offset) {
    // A new file for each offset, so that exactly one bit differs from a valid header and earlier
    // flips cannot cancel it.
    ByteWriter file = MakePlaceable({});
    // Works on the aligned word that holds the byte and flips the lowest bit of that byte. For
    // offset 7 it takes the word at 6 and flips 0x0100, which is in the high byte, stored second.
    // The checksum is an exclusive-or of the words, so a single changed bit always shows in it.
    file.PutU16(offset & ~std::size_t{1}, file.View().U16(offset & ~std::size_t{1}) ^ (1u << (offset % 2 * 8)));
    const formats::MetafileInfo info = ReadMetafile(file.View(), 96);
    // Whichever field the bit falls in, the checksum is what must be reported, so it has to be
    // tested before the box or the units are judged.
    EXPECT_EQ(info.fault, MetafileFault::BadChecksum) << "byte " << offset;
  }
}

}  // namespace
