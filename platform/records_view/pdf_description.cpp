#include "platform/records_view/pdf_description.h"

#include <QList>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A stretch of the file replaced by new bytes (an insertion when Length is 0).
struct TEdit {
  size_t At = 0;
  size_t Length = 0;
  std::string Text;
};

// One in-use entry of the cross-reference table: where the entry stands and the object's offset.
struct TEntry {
  size_t Object = 0;
  size_t EntryAt = 0;
  size_t Offset = 0;
  bool InUse = false;
};

bool bDigit(char c) {
  return c >= '0' && c <= '9';
}
bool bSpace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

size_t Skip_Spaces(const std::string& pdf, size_t at) {
  while (at < pdf.size() && bSpace(pdf[at])) ++at;
  return at;
}

// The whole number at `at` (after any spaces); false where none stands.
bool bNumber_At(const std::string& pdf, size_t& at, size_t& number) {
  at = Skip_Spaces(pdf, at);
  if (at >= pdf.size() || !bDigit(pdf[at])) return false;
  number = 0;
  for (size_t digits = 0; at < pdf.size() && bDigit(pdf[at]); ++at, ++digits) {
    if (digits == 15) return false;
    number = number * 10 + static_cast<size_t>(pdf[at] - '0');
  }
  return true;
}

// The object named by "key N 0 R" within [from, to).
bool bReference(const std::string& pdf, size_t from, size_t to, const std::string& key, size_t& object) {
  const size_t found = pdf.find(key, from);
  if (found == std::string::npos || found >= to) return false;
  size_t at = found + key.size();
  size_t generation = 1;
  if (!bNumber_At(pdf, at, object) || !bNumber_At(pdf, at, generation) || generation != 0) return false;
  at = Skip_Spaces(pdf, at);
  return at < to && pdf[at] == 'R';
}

// The object's text from "N 0 obj" to its "endobj".
bool bObject(const std::string& pdf, const std::vector<TEntry>& entries, size_t object, size_t& begin,
             size_t& end) {
  const auto entry =
      std::find_if(entries.begin(), entries.end(), [&](const TEntry& e) { return e.Object == object; });
  if (entry == entries.end() || !entry->InUse) return false;
  const std::string opening = std::to_string(object) + " 0 obj";
  begin = entry->Offset;
  if (pdf.compare(begin, opening.size(), opening) != 0) return false;
  end = pdf.find("endobj", begin);
  return end != std::string::npos;
}

// Characters XML cannot carry (control characters, U+FFFE, U+FFFF) become U+FFFD in both places
// alike, so that the information dictionary and the metadata still agree.
QString sCarried(const QString& text) {
  QList<uint> points = text.toUcs4();
  for (uint& point : points)
    if (point < 0x20 || point == 0xFFFE || point == 0xFFFF) point = 0xFFFD;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
}

// A text string of the information dictionary: UTF-16BE after its byte order mark, as hex digits,
// which need no escapes whatever the text holds (parentheses, backslashes, line ends).
std::string sPdf_Text(const QString& text) {
  std::string hex = "<FEFF";
  char unit[5];
  for (const QChar c : text) {
    std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(c.unicode()));
    hex += unit;
  }
  return hex + ">";
}

std::string sXml_Text(const QString& text) {
  return text.toHtmlEscaped().toStdString();
}

}  // namespace

bool bPdf_Describe(std::string& pdf, const TPdfDescription& description, std::string& error) {
  const QString author = sCarried(description.Author), subject = sCarried(description.Subject),
                keywords = sCarried(description.Keywords);
  if (author.isEmpty() && subject.isEmpty() && keywords.isEmpty()) return true;
  error = "PDF не того вида, что пишет Qt: ";

  // The cross-reference table that the last "startxref" names.
  const size_t startxref = pdf.rfind("startxref");
  size_t at = startxref + 9, xref = 0;
  if (startxref == std::string::npos || !bNumber_At(pdf, at, xref) || xref >= startxref ||
      pdf.compare(xref, 4, "xref") != 0) {
    error += "нет таблицы перекрестных ссылок";
    return false;
  }
  const size_t number_end = at;
  std::vector<TEntry> entries;
  at = xref + 4;
  while (true) {
    at = Skip_Spaces(pdf, at);
    if (pdf.compare(at, 7, "trailer") == 0) break;
    size_t first = 0, count = 0;
    if (!bNumber_At(pdf, at, first) || !bNumber_At(pdf, at, count)) {
      error += "таблица перекрестных ссылок не читается";
      return false;
    }
    at = Skip_Spaces(pdf, at);
    for (size_t k = 0; k < count; ++k, at += 20) {
      if (at + 20 > startxref || !bDigit(pdf[at]) || (pdf[at + 17] != 'n' && pdf[at + 17] != 'f')) {
        error += "строка таблицы перекрестных ссылок не читается";
        return false;
      }
      size_t offset_at = at, offset = 0;
      bNumber_At(pdf, offset_at, offset);
      entries.push_back({first + k, at, offset, pdf[at + 17] == 'n'});
      if (entries.back().InUse && offset >= xref) {
        error += "объект за таблицей перекрестных ссылок";
        return false;
      }
    }
  }
  const size_t trailer = at;
  size_t info = 0, root = 0;
  if (!bReference(pdf, trailer, startxref, "/Info", info) ||
      !bReference(pdf, trailer, startxref, "/Root", root)) {
    error += "в завершении нет /Info или /Root";
    return false;
  }

  std::vector<TEdit> edits;
  // The information dictionary: the new entries before its closing ">>".
  size_t begin = 0, end = 0;
  if (!bObject(pdf, entries, info, begin, end)) {
    error += "нет словаря сведений о документе";
    return false;
  }
  const size_t closing = pdf.rfind(">>", end);
  if (closing == std::string::npos || closing < begin) {
    error += "словарь сведений о документе не читается";
    return false;
  }
  const std::string dictionary = pdf.substr(begin, closing - begin);
  for (const char* key : {"/Author", "/Subject", "/Keywords"})
    if (dictionary.find(key) != std::string::npos) {
      error += std::string("сведения о документе уже содержат ") + key;
      return false;
    }
  std::string entries_text;
  if (!author.isEmpty()) entries_text += "/Author " + sPdf_Text(author) + "\n";
  if (!subject.isEmpty()) entries_text += "/Subject " + sPdf_Text(subject) + "\n";
  if (!keywords.isEmpty()) entries_text += "/Keywords " + sPdf_Text(keywords) + "\n";
  edits.push_back({closing, 0, entries_text});

  // The catalogue's metadata stream: its length, and a description more before "</rdf:RDF>".
  size_t metadata = 0;
  if (!bObject(pdf, entries, root, begin, end) || !bReference(pdf, begin, end, "/Metadata", metadata) ||
      !bObject(pdf, entries, metadata, begin, end)) {
    error += "нет потока метаданных XMP";
    return false;
  }
  const size_t stream = pdf.find("stream", begin);
  const size_t length_key = pdf.find("/Length", begin);
  size_t length_at = length_key + 7, length = 0;
  if (stream == std::string::npos || stream > end || length_key == std::string::npos || length_key > stream ||
      pdf.find("/Filter", begin) < stream || !bNumber_At(pdf, length_at, length)) {
    error += "поток метаданных XMP не читается";
    return false;
  }
  size_t after_length = Skip_Spaces(pdf, length_at);
  if (after_length < stream && bDigit(pdf[after_length])) {
    error += "длина потока метаданных XMP задана ссылкой";
    return false;
  }
  size_t data = stream + 6;
  if (pdf.compare(data, 2, "\r\n") == 0)
    data += 2;
  else if (pdf[data] == '\n')
    data += 1;
  else {
    error += "поток метаданных XMP не читается";
    return false;
  }
  const size_t rdf_end = pdf.rfind("</rdf:RDF>", data + length);
  if (data + length > end || rdf_end == std::string::npos || rdf_end < data || rdf_end + 10 > data + length) {
    error += "в метаданных XMP нет </rdf:RDF>";
    return false;
  }
  std::string xmp =
      "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
      " xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n";
  if (!author.isEmpty())
    xmp += "      <dc:creator><rdf:Seq><rdf:li>" + sXml_Text(author) + "</rdf:li></rdf:Seq></dc:creator>\n";
  if (!subject.isEmpty())
    xmp += "      <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" + sXml_Text(subject) +
           "</rdf:li></rdf:Alt></dc:description>\n";
  if (!keywords.isEmpty()) xmp += "      <pdf:Keywords>" + sXml_Text(keywords) + "</pdf:Keywords>\n";
  xmp += "    </rdf:Description>\n  ";
  const size_t length_begin = Skip_Spaces(pdf, length_key + 7);
  edits.push_back({length_begin, length_at - length_begin, std::to_string(length + xmp.size())});
  edits.push_back({rdf_end, 0, xmp});

  // The bytes with the edits in place, and every offset moved by what was added before it.
  std::sort(edits.begin(), edits.end(), [](const TEdit& a, const TEdit& b) { return a.At < b.At; });
  const auto moved = [&](size_t offset) {
    size_t to = offset;
    for (const TEdit& edit : edits)
      if (edit.At < offset) to = to + edit.Text.size() - edit.Length;
    return to;
  };
  std::string out;
  out.reserve(pdf.size() + 4096);
  size_t copied = 0;
  for (const TEdit& edit : edits) {
    out.append(pdf, copied, edit.At - copied);
    out += edit.Text;
    copied = edit.At + edit.Length;
  }
  out.append(pdf, copied, number_end - copied);
  // After "startxref" (an offset of its own), the rest as it was.
  const size_t xref_number = out.rfind("startxref") + 9;
  out.replace(xref_number, out.size() - xref_number, "\n" + std::to_string(moved(xref)));
  out.append(pdf, number_end, std::string::npos);
  for (const TEntry& entry : entries) {
    if (!entry.InUse) continue;
    char offset[11];
    std::snprintf(offset, sizeof offset, "%010zu", moved(entry.Offset));
    out.replace(moved(entry.EntryAt), 10, offset);
  }
  pdf = std::move(out);
  error.clear();
  return true;
}
