// An entry's whole document as the archive keeps it: JSON without the writer's indentation, and
// on SQLite, which compresses nothing itself, zlib-compressed as a blob. A document that is not
// JSON is kept as the text it is.
#pragma once

#include <string>

// The JSON text without whitespace between its tokens (strings untouched, a closing line feed
// kept), when it is JSON.
bool ArchiveJsonCompacted(const std::string& text, std::string& compact);

// The bytes SQLite keeps for a JSON document, and the document they hold; false when the bytes
// are not such a document.
std::string ArchiveDocumentPacked(const std::string& compact_json);
bool ArchiveDocumentUnpacked(const std::string& packed, std::string& document);
