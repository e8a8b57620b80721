/*
 * Turns archive entries and their lists into JSON text and back through Qt's JSON classes, and an
 * entry's written time into seconds since 1970 UTC. Text enters Qt as UTF-8 through Q and leaves
 * through S, so the public encode and decode pairs differ only in the array or object they build.
 * Decoding is lenient about content: a missing or mistyped field becomes an empty value, and
 * ArchiveEntryDecoded fails only on unreadable JSON, on JSON that is not an object or on an empty
 * Uid. ArchiveEntryFault uses the time parser as its check of the time.
 */
#include "platform/archive/entry_codec.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cctype>
#include <cstdio>

namespace {

QString Q(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
std::string S(const QString& text) {
  return text.toUtf8().toStdString();
}

QJsonArray TextsArray(const std::vector<std::string>& texts) {
  QJsonArray array;
  for (const std::string& text : texts) array.append(Q(text));
  return array;
}

// Gives one result per element, so positions survive: an element that is not a string becomes an
// empty one.
std::vector<std::string> TextsOf(const QJsonArray& array) {
  std::vector<std::string> texts;
  for (const QJsonValue& value : array) texts.push_back(S(value.toString()));
  return texts;
}

QJsonArray NumbersArray(const std::vector<int>& numbers) {
  QJsonArray array;
  for (int n : numbers) array.append(n);
  return array;
}

// An element that is not a number reads as 0 and is not dropped.
std::vector<int> NumbersOf(const QJsonArray& array) {
  std::vector<int> numbers;
  for (const QJsonValue& value : array) numbers.push_back(value.toInt());
  return numbers;
}

std::string Compact(const QJsonArray& array) {
  return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

// Text that does not parse gives a null document, whose array is empty, so bad input and an empty
// list read the same.
QJsonArray ArrayOf(const std::string& encoded) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(encoded)).array();
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2;
  // An era is 400 years, or 146097 days; the shift by 399 makes the division round down for
  // negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year that starts in March: 1 January has m = 1, month 10 of that year, and (153 *
  // 10 + 2) / 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the era is 4, yoe 369 and doy 306, so doe is 135080 and 584388 + 135080 -
  // 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Takes exactly count digits, with no sign or blank. On false, value may hold the digits read so
// far.
bool Digits(const std::string& text, size_t at, size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

std::string ArchiveTextsEncoded(const std::vector<std::string>& texts) {
  return Compact(TextsArray(texts));
}
std::vector<std::string> ArchiveTextsDecoded(const std::string& encoded) {
  return TextsOf(ArrayOf(encoded));
}
std::string ArchiveNumbersEncoded(const std::vector<int>& numbers) {
  return Compact(NumbersArray(numbers));
}
std::vector<int> ArchiveNumbersDecoded(const std::string& encoded) {
  return NumbersOf(ArrayOf(encoded));
}

std::string ArchiveEntryEncoded(const ArchiveEntry& entry) {
  QJsonObject object;
  object["uid"] = Q(entry.Uid);
  object["time"] = Q(entry.Time);
  object["serial"] = Q(entry.Serial);
  object["operator"] = Q(entry.Operator);
  object["station"] = Q(entry.Station);
  object["board"] = Q(entry.Board);
  object["verdict"] = Q(entry.Verdict);
  object["judgement"] = Q(entry.Judgement);
  object["reasons"] = TextsArray(entry.Reasons);
  object["failed_channels"] = NumbersArray(entry.FailedChannels);
  object["failed_tolerances"] = TextsArray(entry.FailedTolerances);
  object["run_key"] = Q(entry.RunKey);
  object["files"] = TextsArray(entry.Files);
  object["document"] = Q(entry.Document);
  object["identity"] = Q(entry.Identity);
  return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

bool ArchiveEntryDecoded(const std::string& encoded, ArchiveEntry& entry) {
  QJsonParseError parse_error;
  QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(encoded), &parse_error);
  if (parse_error.error != QJsonParseError::NoError || !document.isObject()) return false;
  QJsonObject object = document.object();
  // From here the caller's entry is overwritten, even when an empty Uid makes the result false;
  // the failures above leave it untouched.
  entry = ArchiveEntry{};
  entry.Uid = S(object["uid"].toString());
  entry.Time = S(object["time"].toString());
  entry.Serial = S(object["serial"].toString());
  entry.Operator = S(object["operator"].toString());
  entry.Station = S(object["station"].toString());
  entry.Board = S(object["board"].toString());
  entry.Verdict = S(object["verdict"].toString());
  entry.Judgement = S(object["judgement"].toString());
  entry.Reasons = TextsOf(object["reasons"].toArray());
  entry.FailedChannels = NumbersOf(object["failed_channels"].toArray());
  entry.FailedTolerances = TextsOf(object["failed_tolerances"].toArray());
  entry.RunKey = S(object["run_key"].toString());
  entry.Files = TextsOf(object["files"].toArray());
  entry.Document = S(object["document"].toString());
  entry.Identity = S(object["identity"].toString());
  return !entry.Uid.empty();
}

bool ArchiveTimeSeconds(const std::string& time, int64_t& seconds) {
  int year, month, day, hour, minute, second;
  if (time.size() < 19 || !Digits(time, 0, 4, year) || time[4] != '-' || !Digits(time, 5, 2, month) ||
      time[7] != '-' || !Digits(time, 8, 2, day) || time[10] != 'T' || !Digits(time, 11, 2, hour) ||
      time[13] != ':' || !Digits(time, 14, 2, minute) || time[16] != ':' || !Digits(time, 17, 2, second))
    return false;
  // Second 60 is let in for a leap second and counts the same as second 0 of the next minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return false;
  size_t at = 19;
  if (at < time.size() && time[at] == '.') {
    ++at;
    size_t first = at;
    while (at < time.size() && std::isdigit(static_cast<unsigned char>(time[at]))) ++at;
    // A point needs at least one digit after it.
    if (at == first) return false;
  }
  int offset = 0;
  if (at == time.size() || (time[at] == 'Z' && at + 1 == time.size())) {
    offset = 0;
  } else if ((time[at] == '+' || time[at] == '-') && time.size() == at + 6 && time[at + 3] == ':') {
    int oh, om;
    if (!Digits(time, at + 1, 2, oh) || !Digits(time, at + 4, 2, om) || oh > 23 || om > 59) return false;
    offset = (oh * 60 + om) * 60 * (time[at] == '-' ? -1 : 1);
  } else {
    return false;
  }
  // Local time is UTC plus the offset, so the offset comes off: 1970-01-01T03:00:00+03:00 gives
  // 10800 - 10800 = 0.
  seconds = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
            hour * 3600 + minute * 60 + second - offset;
  return true;
}

std::string ArchiveEntryFault(const ArchiveEntry& entry) {
  if (entry.Uid.empty()) return "У записи архива нет уникального номера (Uid).";
  int64_t seconds = 0;
  // Only the form matters here; the seconds are dropped.
  if (!ArchiveTimeSeconds(entry.Time, seconds))
    return "Время записи архива \"" + entry.Time + "\" не в виде ГГГГ-ММ-ДДTчч:мм:сс+чч:мм.";
  return {};
}
