/*
 * Formats each finding as "path:line: severity: text" and keeps the list free of exact repeats.
 * Add keeps a finding only when the ordered `seen` set held no equal one, comparing all four
 * fields.
 */
#include "check/Findings.h"

#include <algorithm>

std::string vk_FormatFinding(const vk_Finding& finding) {
    return finding.path + ":" + std::to_string(finding.line) + ": " +
           (finding.severity == vk_Severity::Error ? "error" : "warning") + ": " + finding.text;
}

void vk_FindingList::Add(vk_Finding finding) {
    if (seen.insert(finding).second) findings.push_back(std::move(finding));
}

size_t vk_FindingList::CountErrors() const {
    return static_cast<size_t>(std::count_if(findings.begin(), findings.end(), [](const vk_Finding& finding) {
        return finding.severity == vk_Severity::Error;
    }));
}
