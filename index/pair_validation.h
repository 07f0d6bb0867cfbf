#pragma once
// The check an index pair passes before anything reads it, for the opening
// functions.
#include <cstdint>
#include <vector>

#include "index/facility_index.h"

namespace wexo {

// True for an open record; else false with ERROR_INVALID_PARAMETER for no
// record, ERROR_FILE_NOT_FOUND for a closed one.
bool ReadyIndexRecord(const MappedFile* file);

// Checks everything the readers rely on, and nothing else (ARCHITECTURE.md
// lists each check and why): the header and every table inside STR_INDEX,
// with offsets that never decrease; no entry listed twice, in one table or in
// two; every table element and identifier an entry inside INDEX_FILE whose
// name ends with its zero inside the file, within kMaxNameScanBytes; every
// country's parent a region, every state's a country, every city's a state,
// every airport's a city; every airport's AirportFileRef inside the file.
// nameLength is never checked. True with the airport table handed back as
// (entry offset << 32 | table position), ascending, which the airport order
// is built from; or false with ERROR_INVALID_DATA and the first problem
// found.
bool ValidatePair(const MappedFile* indexFile, const MappedFile* strIndex, IndexProblem* problem,
                  std::vector<uint64_t>* airportsByOffset);

}  // namespace wexo
