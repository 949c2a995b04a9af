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
// page starts the next one. A sentence longer than a page is cut into as few pages as hold it: after a
// clause's mark (",", ";", ":" or a dash) where such cuts serve, each part laid out from its own start,
// else at its line ends; of line counts as even as can be (the longer first; six lines in pages of four
// make three and three); none of its parts a lone line where pages hold three lines or more, unless the
// part is a whole clause. The sentences that fit after its last part share that part's page. A sentence ends
// after ".", "!", "?" or "…" (and the closing marks that follow) before a blank, and at every line feed. The
// blanks where a page ends are dropped; line feeds inside a page are kept. An empty or blank text gives no
// page.
std::vector<std::string> BreakIntoPages(std::string_view text, std::size_t linesPerPage,
                                        const LineStarts& layout);
