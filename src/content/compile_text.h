// Compiling markup held in memory, and a readable dump of compiled text (tests, tutor-pack).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tutor {

// The stored form of a markup text, and the markup of a stored text.
std::string encode_text(std::string_view markup);
std::string decode_text(std::string_view stored);
// Makes a stored text in memory the open content_file, with key_index at 0.
// The text must outlive the file (close_content_file).
void open_stored_text(std::string_view stored);

// load_topic on a markup text or on its stored form: the topic stays loaded
// (doc_base, toc, topic_title) and the file is closed.
void compile_topic_text(std::string_view markup);
void compile_topic_stored(std::string_view stored);
// compile_screen_image on a markup text or on its stored form; the block is
// the caller's to free.
uint8_t* compile_image_text(std::string_view markup);
uint8_t* compile_image_stored(std::string_view stored);

// Compiled bytes written visibly: text as itself, each CODE_END_LINE as a
// newline, codes in braces ({C1}, {P2}, {WI}, {TX}, {ET}, {END}), STX, ETX
// and any other byte below 0x20 in angle brackets (<STX>, <ETX>, <0x01>);
// a page start is written {S1}, {S2} or {S3} after the kind of its toc entry.
std::string dump_compiled(const uint8_t* begin, const uint8_t* end);
// The loaded topic's block through its CODE_END_TEXT.
std::string dump_topic();
// A screen image through its last byte that is not 0x00.
std::string dump_image(const uint8_t* image);

}  // namespace tutor
