// Run-length compression of 4- and 8-bit bitmaps, as the bitmap formats
// define it. The stream is a series of byte pairs, rows bottom first:
//
//   n > 0, v        encoded run: n pixels; RLE8: all v; RLE4: the high and
//                   low nibble of v in turn
//   0, 0            end of row
//   0, 1            end of bitmap
//   0, 2, dx, dy    move right dx and up dy pixels (skipped pixels are 0)
//   0, n >= 3, ...  absolute run: n pixels as they are (RLE8: n bytes;
//                   RLE4: (n + 1) / 2 bytes), padded to an even byte count
//
// Our encoder writes runs of one value and absolute runs, ends each row
// with 0,0 and the bitmap with 0,1; it never writes deltas. The decoder
// takes any stream and fails on one that runs past its end or past the
// bitmap's rows or columns, so hostile streams cannot make it read or write
// out of bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// `bits`: the uncompressed rows (bottom first, each `stride` bytes) of a
// width x rows bitmap of 4 or 8 bits per pixel.
std::string EncodeRle(const uint8_t* bits, size_t stride, size_t width, size_t rows, int bit_count);

// The uncompressed rows (stride ((width * bit_count + 31) / 32) * 4), or
// nullopt for a stream that is not a bitmap of this size.
std::optional<std::string> DecodeRle(const uint8_t* stream, size_t size, size_t width, size_t rows,
                                     int bit_count);
