#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// How a box lays a text out: the byte offset where each of its lines starts (the first is 0). The text
// handed over never begins or ends with a blank.
using LineStarts = std::function<std::vector<std::size_t>(std::string_view text)>;

// Cuts a UTF-8 text into the pages of a box that shows at most linesPerPage lines as layout lays them out.
// A page is filled with whole sentences while they fit; a sentence that does not fit in what is left of a
// page starts the next one. A sentence longer than a page is cut after its clauses' marks (";" or ":", ","
// or a dash), each part laid out from its own start; a clause longer than a page starts a page and is cut
// at its line ends into parts of line counts as even as can be (the longer first), each starting a page; a
// cut whose line ends on an article, a preposition, a conjunction or a possessive moves before them where
// the part after it still fits its page.
// Of these cuts it takes, in this order of weight: as few pages as hold the sentence; as many of the
// sentences after it as can share its last part's page; no part of three
// words or fewer; the stronger marks; no lone word on the last line before a cut; line counts as even as can
// be. The sentences that fit after its last part share that part's page. A sentence ends after ".", "!",
// "?" or "…" (and the closing marks that follow, a "»" after a blank too) before a blank, and at every line
// feed. The blanks where a page ends are dropped; line feeds inside a page are kept. An empty or blank text
// gives no page.
std::vector<std::string> BreakIntoPages(std::string_view text, std::size_t linesPerPage,
                                        const LineStarts& layout);
