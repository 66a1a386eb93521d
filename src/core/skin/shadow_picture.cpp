/*
 * Builds a drop shadow's premultiplied ARGB bitmap from the parent's shape, given as one span per
 * row. ShapeRows turns an inside test into those spans. MakeShadow shifts them by size into anchor
 * rows and erodes them when sharpness exceeds size. It then stamps ShadowKernel along each span's
 * ends for the soft edge, fills the solid body, and clears the pixels the parent covers once its
 * offsets are applied. Pixel puts alpha in the top byte over premultiplied colour, so for one
 * colour a larger packed value means a larger alpha.
 */
#include "core/skin/shadow_picture.h"

#include <algorithm>
#include <cmath>

namespace vantorel {
namespace {

// The anchor spans of the shadow rows, over the rows min(0, s) .. max(SH, H + s) - 1; rows
// outside read as empty.
class SpanTable {
 public:
  // Every row starts empty, so a row that no parent row lands on reads as having no shape.
  SpanTable(int first, int count, ShadowSpan empty)
      : m_first(first), m_rows(static_cast<size_t>(count), empty), m_empty(empty) {}
  ShadowSpan At(int y) const {
    const int i = y - m_first;
    // Rows off the table read as empty, so erosion and edge tests at the borders see no neighbour
    // there.
    return i < 0 || i >= static_cast<int>(m_rows.size()) ? m_empty : m_rows[static_cast<size_t>(i)];
  }
  void Set(int y, ShadowSpan span) {
    const int i = y - m_first;
    if (i >= 0 && i < static_cast<int>(m_rows.size())) m_rows[static_cast<size_t>(i)] = span;
  }
  int First() const { return m_first; }
  int Count() const { return static_cast<int>(m_rows.size()); }

 private:
  int m_first;
  std::vector<ShadowSpan> m_rows;
  ShadowSpan m_empty;
};

uint32_t Pixel(uint8_t alpha, uint32_t color) {
  return static_cast<uint32_t>(alpha) << 24 | PreMultiply(color, alpha);
}

}  // namespace

uint32_t PreMultiply(uint32_t colorref, uint8_t alpha) {
  // Red is read from the low byte and written to bits 16-23, turning 0x00BBGGRR into 0x00RRGGBB;
  // pure red at alpha 128 gives 255 * 128 / 255 = 128, so 0x800000.
  const uint32_t red = (colorref & 0xFF) * alpha / 255;
  const uint32_t green = ((colorref >> 8) & 0xFF) * alpha / 255;
  const uint32_t blue = ((colorref >> 16) & 0xFF) * alpha / 255;
  return red << 16 | green << 8 | blue;
}

std::vector<ShadowSpan> ShapeRows(int width, int height,
                                  const std::function<bool(int, int)>& inside) {
  std::vector<ShadowSpan> rows(static_cast<size_t>(height), ShadowSpan{width, 0});
  for (int y = 0; y < height; ++y) {
    int start = 0;
    while (start < width && !inside(start, y)) ++start;
    if (start == width) continue;
    int last = width - 1;
    while (!inside(last, y)) --last;
    rows[static_cast<size_t>(y)] = ShadowSpan{start, last + 1};
  }
  return rows;
}

std::vector<uint32_t> ShadowKernel(const ShadowParams& params, int* kernelRadius) {
  const int s = params.size;
  const int k = params.sharpness;
  const int K = std::max(s, k);
  // Inside centre the kernel has full darkness, and from there it fades linearly over sharpness +
  // 1 pixels. With size 0, sharpness 5 and darkness 150, the middle gets 150 and a pixel at
  // distance 5 gets (1 - 5 / 6) * 150 = 25.
  const double centre = s > k ? s - k : 0;
  const int side = 2 * K + 1;
  std::vector<uint32_t> kernel(static_cast<size_t>(side * side), 0);
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) {
      const double dist = std::sqrt(static_cast<double>((i - K) * (i - K) + (j - K) * (j - K)));
      uint8_t alpha = 0;
      if (dist < centre) {
        alpha = params.darkness;
      } else if (dist <= K) {
        alpha = static_cast<uint8_t>((1.0 - (dist - centre) / (k + 1)) * params.darkness);
      } else {
        continue;
      }
      if (alpha != 0) kernel[static_cast<size_t>(i * side + j)] = Pixel(alpha, params.color);
    }
  }
  if (kernelRadius != nullptr) *kernelRadius = K;
  return kernel;
}

std::vector<uint32_t> MakeShadow(const std::vector<ShadowSpan>& parentRows, int width, int height,
                                 const ShadowParams& params) {
  const int s = params.size;
  const int k = params.sharpness;
  const int sw = width + 2 * s;
  const int sh = height + 2 * s;
  // A negative size can shrink the picture to nothing, and then there are no pixels.
  if (sw <= 0 || sh <= 0) return {};
  std::vector<uint32_t> pixels(static_cast<size_t>(sw) * static_cast<size_t>(sh), 0);
  const ShadowSpan empty{width, 0};

  // 1-2. Anchors: each parent row's span moved by the growth.
  const int first = std::min(0, s);
  // With a negative size, anchors land outside 0 .. sh: width 100, height 50 and size -3 give sh
  // 44 with anchor rows -3 .. 46, so the table runs from -3 to 47.
  const int last = std::max(sh, height + s);
  SpanTable anchors(first, last - first, empty);
  for (int r = 0; r < height; ++r) {
    const ShadowSpan p = parentRows[static_cast<size_t>(r)];
    // Only ShapeRows' exact empty value stays unshifted; every other span moves right by size as
    // its row moves down.
    anchors.Set(r + s, p == empty ? empty : ShadowSpan{p.start + s, p.end + s});
  }

  // 3. Erosion narrows the anchors by the soft edge's width, all rows at once each time.
  for (int pass = 0; pass < k - s; ++pass) {
    SpanTable eroded(first, last - first, empty);
    for (int y = first; y < last; ++y) {
      const ShadowSpan a = anchors.At(y - 1);
      const ShadowSpan m = anchors.At(y);
      const ShadowSpan b = anchors.At(y + 1);
      eroded.Set(y, ShadowSpan{std::max({a.start, m.start, b.start}) + 1,
                               std::min({a.end, m.end, b.end}) - 1});
    }
    // Each pass reads only the previous table, so it never feeds on its own results.
    anchors = eroded;
  }

  int K = 0;
  const std::vector<uint32_t> kernel = ShadowKernel(params, &K);
  const int side = 2 * K + 1;
  auto stamp = [&](int x, int y) {
    for (int i = 0; i < side; ++i) {
      const int py = y - K + i;
      if (py < 0 || py >= sh) continue;
      for (int j = 0; j < side; ++j) {
        const int px = x - K + j;
        if (px < 0 || px >= sw) continue;
        uint32_t& pixel =
            pixels[static_cast<size_t>(py) * static_cast<size_t>(sw) + static_cast<size_t>(px)];
        // Since every stamp uses one colour, keeping the larger packed value keeps the highest
        // alpha where stamps overlap.
        pixel = std::max(pixel, kernel[static_cast<size_t>(i * side + j)]);
      }
    }
  };
  // Only x is clipped; yFrom is at least 0 and yTo at most sh, so every caller's row is inside the
  // picture.
  auto fill = [&](int y, int from, int to, uint32_t value) {
    from = std::max(from, 0);
    to = std::min(to, sw);
    for (int x = from; x < to; ++x)
      pixels[static_cast<size_t>(y) * static_cast<size_t>(sw) + static_cast<size_t>(x)] = value;
  };

  // 5. Soft edges: the kernel stamped only along the runs near each span's two ends.
  for (int y = K; y <= sh - K - 1; ++y) {
    const ShadowSpan a = anchors.At(y);
    if (a.Empty()) continue;
    const ShadowSpan above = anchors.At(y - 1);
    const ShadowSpan below = anchors.At(y + 1);
    int x = a.start;
    // The left run reaches one past where either neighbour's span starts, and the right run starts
    // one before the nearer neighbour's end. x carries over between the loops, so no pixel is
    // stamped twice.
    for (; x < std::min(std::max(above.start, below.start) + 1, a.end); ++x) stamp(x, y);
    for (x = std::max(x, std::min(above.end, below.end) - 1); x < a.end; ++x) stamp(x, y);
  }

  // 6. The solid body, left transparent under the parent itself.
  const uint32_t full = Pixel(params.darkness, params.color);
  const int yFrom = std::min(K, std::max(s - params.yOffset, 0));
  const int yTo = std::max(sh - K, std::min(height + s - params.yOffset, sh));
  for (int y = yFrom; y < yTo; ++y) {
    const ShadowSpan a = anchors.At(y);
    // This is the parent row under shadow row y once the offsets are undone; rows outside the
    // parent get their whole anchor span at full darkness.
    const int r = y - s + params.yOffset;
    if (r < 0 || r >= height) {
      fill(y, a.start, a.end, full);
      continue;
    }
    const ShadowSpan p = parentRows[static_cast<size_t>(r)];
    const int ps = p.start + s - params.xOffset;
    const int pe = p.end + s - params.xOffset;
    fill(y, a.start, std::min(a.end, ps), full);
    // The parent's own run becomes transparent, overwriting any soft-edge stamp there.
    fill(y, std::max(ps, 0), std::min(pe, sw), 0);
    fill(y, std::max(a.start, pe), a.end, full);
  }
  return pixels;
}

}  // namespace vantorel
