#include "app/archive_outcome.h"

#include "platform/forms/forms.h"

namespace {

enum class Teller { Window, Batch };

struct OutcomeWords {
  ArchiveWrite Write;
  Teller To;
  const char* Text;  // the error, which tells why, follows it when WithError
  bool WithError;
  const char* Caption = nullptr;  // the window's box
  unsigned Icon = 0;
  bool Once = false;  // told once a session: a notice, not a fault
};

// A stored entry is told of by nobody. A spooled one's error starts with the notice itself, the
// window's words.
const OutcomeWords kOutcomeWords[] = {
    {ArchiveWrite::Spooled, Teller::Window, kArchiveSpooledMessage, false, "Уведомление", MB_ICONWARNING,
     true},
    {ArchiveWrite::Failed, Teller::Window, "Отчет записан, но в архив проверок не внесен: ", true, "Ошибка!",
     MB_ICONERROR},
    {ArchiveWrite::Spooled, Teller::Batch, "Kivmar_ADC: ", true},
    {ArchiveWrite::Failed, Teller::Batch, "Kivmar_ADC: результат не внесен в архив проверок: ", true},
};

// nullptr when nothing is told.
const OutcomeWords* Outcome_Words(ArchiveWrite write, Teller teller) {
  for (const OutcomeWords& words : kOutcomeWords)
    if (words.Write == write && words.To == teller) return &words;
  return nullptr;
}

std::string Outcome_Text(const OutcomeWords& words, const std::string& error) {
  return words.Text + (words.WithError ? error : std::string());
}

}  // namespace

void vArchive_Outcome_Show(ArchiveWrite write, const std::string& error) {
  static bool once_told = false;
  const OutcomeWords* words = Outcome_Words(write, Teller::Window);
  if (words == nullptr || (words->Once && once_told)) return;
  once_told = once_told || words->Once;
  Application->MessageBox(Outcome_Text(*words, error), words->Caption, MB_OK | words->Icon);
}

bool bArchive_Outcome_Print(ArchiveWrite write, const std::string& error, std::ostream& err) {
  if (const OutcomeWords* words = Outcome_Words(write, Teller::Batch))
    err << Outcome_Text(*words, error) << "\n";
  return write != ArchiveWrite::Failed;
}
