// Record readers and writers shared by the library's sources (not part of the public API).
#pragma once

#include "swf/format/bytes.h"
#include "swf/format/records.h"

namespace swf::format::detail {

FillStyle readFillStyle(Reader &r, int shapeVersion);
void writeFillStyle(Writer &w, const FillStyle &f, int shapeVersion);
ShapeStyles readStyles(Reader &r, int shapeVersion);
void writeStyles(Writer &w, const ShapeStyles &s, int shapeVersion);

// Records up to and including the EndShapeRecord; the reader is aligned afterwards.
void readShapeRecords(Reader &r, std::vector<ShapeRecord> &out, int fillBits, int lineBits, int shapeVersion,
                      bool allowNewStyles);
// Writes records and the EndShapeRecord. fillBits/lineBits: widths of the first layer
// (already written by the caller).
void writeShapeRecords(Writer &w, const std::vector<ShapeRecord> &records, int fillBits, int lineBits,
                       int shapeVersion);
// Widths the first layer of records needs, given the style counts in force.
void layerBits(const std::vector<ShapeRecord> &records, std::size_t first, std::size_t fillCount,
               std::size_t lineCount, int &fillBits, int &lineBits);

Shape readShape(Reader &r, int shapeVersion);
void writeShape(Writer &w, const Shape &s, int shapeVersion);
ShapeWithStyle readShapeWithStyle(Reader &r, int shapeVersion);
void writeShapeWithStyle(Writer &w, const ShapeWithStyle &s, int shapeVersion);

DefineShape readDefineShape(Reader &r, int version);
void writeDefineShape(Writer &w, const DefineShape &s);
DefineMorphShape readDefineMorphShape(Reader &r, int version);
void writeDefineMorphShape(Writer &w, const DefineMorphShape &s);

std::vector<Filter> readFilters(Reader &r);
void writeFilters(Writer &w, const std::vector<Filter> &filters);

// Tag codes whose header the writer always puts in the long form.
bool prefersLongHeader(std::uint16_t code);

} // namespace swf::format::detail
