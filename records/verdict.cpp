/*
 * Checks a text against the verdict table, case included.
 */
#include "records/verdict.h"

bool bVerdict_Text(const std::string& text) {
  for (const char* verdict : VERDICT_TEXTS)
    if (text == verdict) return true;
  return false;
}
