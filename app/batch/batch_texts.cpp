/*
 * Checks the serial first, then the operator, and stops at the first text that is not UTF-8, so
 * one call reports at most one of them.
 */
#include "app/batch/batch_texts.h"

#include "records/utf8_text.h"

bool bBatch_Texts_Valid(const CommandLine& line, std::ostream& err) {
  const struct {
    const std::string& Text;
    const char* What;
  } texts[] = {{line.Serial, "заводской номер (--serial)"}, {line.Operator, "оператор (--operator)"}};
  for (const auto& t : texts) {
    if (bText_Is_Utf8(t.Text)) continue;
    err << "Kivmar_ADC: " << t.What
        << " — не текст в кодировке UTF-8; в записях он не сохранится таким, как набран\n";
    return false;
  }
  return true;
}
