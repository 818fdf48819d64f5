#pragma once

#include <exception>
#include <string>
#include <system_error>

// The system's reasons for a failure as the studio tells them: in English, whatever language the user's environment
// asks for. The C library's texts (strerror, and through it std::error_code::message and the text of a
// std::filesystem::filesystem_error) follow the locale that the toolkit sets for the process, and would put a German
// reason inside an English sentence. Every reason from the system that reaches a message goes through here.
namespace ostrel::system_error_text {

// The reason for an errno value ("Permission denied").
std::string reasonOf(int errorNumber);
// The reason for an error code: the system's and the generic category's in English, any other category's own words.
std::string reasonOf(const std::error_code& code);
// What an exception says, for a message: a std::system_error's (a std::filesystem::filesystem_error's) own text with
// its reason in English, any other exception's what().
std::string textOf(const std::exception& error);

} // namespace ostrel::system_error_text
