#include "platform/archive/document_codec.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

bool ArchiveJsonCompacted(const std::string& text, std::string& compact) {
  QJsonParseError parsed{};
  QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())), &parsed);
  if (parsed.error != QJsonParseError::NoError) return false;
  // The text itself, only the blanks between tokens left out, so every number and string stays
  // exactly as the writer put it. Qt's reader lets a few things pass inside strings that JSON
  // does not (raw control characters, unknown escapes): such a text is kept as it is.
  compact.clear();
  compact.reserve(text.size());
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (static_cast<unsigned char>(c) < 0x20) return false;
      compact += c;
      if (c == '"') {
        in_string = false;
      } else if (c == '\\') {
        if (++i == text.size()) return false;
        const char e = text[i];
        if (std::string("\"\\/bfnrtu").find(e) == std::string::npos) return false;
        compact += e;
      }
    } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
      compact += c;
      in_string = c == '"';
    }
  }
  if (!text.empty() && text.back() == '\n') compact += '\n';  // the writer's closing line feed stays
  return true;
}

std::string ArchiveDocumentPacked(const std::string& compact_json) {
  const QByteArray packed =
      qCompress(QByteArray::fromRawData(compact_json.data(), static_cast<qsizetype>(compact_json.size())), 6);
  return std::string(packed.constData(), static_cast<size_t>(packed.size()));
}

bool ArchiveDocumentUnpacked(const std::string& packed, std::string& document) {
  const QByteArray text =
      qUncompress(QByteArray::fromRawData(packed.data(), static_cast<qsizetype>(packed.size())));
  if (text.isEmpty() && !packed.empty()) return false;
  document.assign(text.constData(), static_cast<size_t>(text.size()));
  return true;
}
