/*
 * Runs libjpeg's coefficient transform in two steps, ReadHeader and then Write, over one Transform
 * object that the public functions keep on their own stack. Each step goes through Guarded, which
 * turns a libjpeg failure into a message code, and only after it has returned does
 * RaiseTransformError throw EJPEG. The block check stops after the header, while the turn goes on
 * to write a whole new file in memory.
 */
#include "view/jpeg_transform.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h wants the standard types declared before it.
#include <jpeglib.h>
#include <jerror.h>
// transupp.h declares C functions without saying so.
extern "C" {
#include <transupp.h>
}

#include "formats/exif_edit.h"
#include "formats/jpeg_error_codes.h"
#include "ui/format.h"
#include "view/jpeg_image.h"
#include "view/view_messages.h"

namespace view {

namespace {

// pub must stay the first member: ErrorExit gets a pointer to it from libjpeg and casts that to
// the whole struct.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// libjpeg requires that error_exit never returns, so this jumps back into the Guarded call still
// running.
void ErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void NoMessage(j_common_ptr) {}

JXFORM_CODE TransformFor(formats::Orientation o) {
  switch (o) {
    case formats::kMirrored: return JXFORM_FLIP_H;
    case formats::kRotated180: return JXFORM_ROT_180;
    case formats::kFlipped: return JXFORM_FLIP_V;
    case formats::kTransposed: return JXFORM_TRANSPOSE;
    case formats::kRotated90: return JXFORM_ROT_90;
    case formats::kTransversed: return JXFORM_TRANSVERSE;
    case formats::kRotated270: return JXFORM_ROT_270;
    default: return JXFORM_NONE;
  }
}

// Everything one transform holds, released by its destructor whatever
// step failed. The steps run inside Guarded, where nothing with a
// destructor lives.
struct Transform {
  ErrorManager err{};
  jpeg_decompress_struct src{};
  jpeg_compress_struct dst{};
  jpeg_transform_info info{};
  const std::uint8_t* data = nullptr;
  unsigned long size = 0;
  bool srcMade = false, dstMade = false;
  boolean whole = FALSE;  // the workspace was granted with every block
  unsigned char* out = nullptr;
  unsigned long outSize = 0;

  Transform(const std::uint8_t* d, std::size_t s, formats::Orientation o, bool trim) : data(d), size(static_cast<unsigned long>(s)) {
    info.transform = TransformFor(o);
    // Mirroring a picture 100 pixels wide in 16-pixel units leaves 4 pixels over: perfect makes
    // the workspace request refuse it, trim cuts the width to 96.
    info.perfect = trim ? FALSE : TRUE;
    info.trim = trim ? TRUE : FALSE;
  }
  // The libjpeg structs hold pointers into this object, such as src.err to err.pub, so a copy
  // would point at the original and release its memory again.
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;
  ~Transform() {
    if (dstMade) jpeg_destroy_compress(&dst);
    if (srcMade) jpeg_destroy_decompress(&src);
    std::free(out);
  }
};

using Step = void (*)(Transform&);

// libjpeg's message code of a failure, or 0.
int Guarded(Transform& t, Step step) noexcept {
  // The jump lands here a second time with 1, skipping the rest of the step; what the step had
  // made is still recorded in t, which belongs to the caller.
  if (setjmp(t.err.jump)) return t.err.pub.msg_code;
  step(t);
  return 0;
}

void ReadHeader(Transform& t) {
  t.src.err = jpeg_std_error(&t.err.pub);
  t.err.pub.error_exit = ErrorExit;
  t.err.pub.output_message = NoMessage;
  jpeg_create_decompress(&t.src);
  t.srcMade = true;
  jpeg_mem_src(&t.src, t.data, t.size);
  // Must precede jpeg_read_header, which drops the markers it was not told to save.
  jcopy_markers_setup(&t.src, JCOPYOPT_ALL);
  jpeg_read_header(&t.src, TRUE);
  // Has to come before the coefficients are read, since it reserves arrays that are allocated
  // along with them.
  t.whole = jtransform_request_workspace(&t.src, &t.info);
}

void Write(Transform& t) {
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&t.src);
  t.dst.err = &t.err.pub;
  jpeg_create_compress(&t.dst);
  t.dstMade = true;
  jpeg_copy_critical_parameters(&t.src, &t.dst);
  jvirt_barray_ptr* turned = jtransform_adjust_parameters(&t.src, &t.dst, coefficients, &t.info);
  t.dst.optimize_coding = TRUE;
  if (t.src.progressive_mode) jpeg_simple_progression(&t.dst);
  // The file's own JFIF and Adobe blocks are copied below as they are.
  t.dst.write_JFIF_header = FALSE;
  // Cleared after the parameters are copied, because copying them sets these flags again.
  t.dst.write_Adobe_marker = FALSE;
  jpeg_mem_dest(&t.dst, &t.out, &t.outSize);
  jpeg_write_coefficients(&t.dst, turned);
  bool firstExif = true;
  for (jpeg_saved_marker_ptr m = t.src.marker_list; m; m = m->next) {
    const bool exif = m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0;
    // The first Exif block is the one whose orientation is read.
    if (exif && firstExif) {
      // Edits the saved marker in place, so it must happen before the marker is written below.
      formats::SetExifOrientation(m->data, m->data_length, formats::kAsStored);
      firstExif = false;
    }
    jpeg_write_marker(&t.dst, static_cast<int>(m->marker), m->data, m->data_length);
  }
  // Markers have to be out before the image data, which is not written until jpeg_finish_compress.
  jtransform_execute_transform(&t.src, &t.dst, coefficients, &t.info);
  jpeg_finish_compress(&t.dst);
  jpeg_finish_decompress(&t.src);
}

[[noreturn]] void RaiseTransformError(int code) {
  throw EJPEG(ui::Format(msg::JPEGErrorText, {formats::SixBErrorNumber(code)}));
}

}  // namespace

bool JpegTurnKeepsEveryBlock(const std::uint8_t* data, std::size_t size, formats::Orientation o) {
  Transform t(data, size, o, false);
  if (const int code = Guarded(t, &ReadHeader)) RaiseTransformError(code);
  return t.whole != FALSE;
}

std::vector<std::uint8_t> TurnJpegLosslessly(const std::uint8_t* data, std::size_t size, formats::Orientation o,
                                             bool trimEdges) {
  Transform t(data, size, o, trimEdges);
  if (const int code = Guarded(t, &ReadHeader)) RaiseTransformError(code);
  // Reached only without trimEdges, as a request that is not perfect is always granted.
  if (!t.whole) RaiseTransformError(JERR_CONVERSION_NOTIMPL);
  if (const int code = Guarded(t, &Write)) RaiseTransformError(code);
  // Copies the bytes before t's destructor frees libjpeg's buffer.
  return std::vector<std::uint8_t>(t.out, t.out + t.outSize);
}

}  // namespace view
