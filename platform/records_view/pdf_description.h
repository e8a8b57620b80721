// The author, subject and keywords of a PDF file that QPdfWriter wrote. Qt 6.4 sets only a
// file's title and creator, so they are added to its bytes afterwards: to the document
// information dictionary and, alike, to the XMP metadata, since PDF/A wants the two to agree.
#pragma once

#include <QString>
#include <string>

struct TPdfDescription {
  QString Author;
  QString Subject;
  QString Keywords;  // an empty one is left out
};

// Adds the description to the file and moves the cross-reference table's offsets with it; false
// with the reason, the file untouched, when it is not laid out as QPdfWriter lays it out (a
// classic cross-reference table, the information dictionary and the metadata stream direct).
bool bPdf_Describe(std::string& pdf, const TPdfDescription& description, std::string& error);
