#pragma once
// The check an index pair passes before anything reads it (see
// ValidateIndexPair), for the opening functions.
#include <cstdint>
#include <vector>

#include "index/facility_index.h"

namespace wexo {

// True for an open record; else false with ERROR_INVALID_PARAMETER for no
// record, ERROR_FILE_NOT_FOUND for a closed one.
bool ReadyIndexRecord(const MappedFile* file);

// ValidateIndexPair that also hands back the airport table as
// (entry offset << 32 | table position), ascending, which the airport order
// is built from.
bool ValidatePair(const MappedFile* indexFile, const MappedFile* strIndex, IndexProblem* problem,
                  std::vector<uint64_t>* airportsByOffset);

}  // namespace wexo
