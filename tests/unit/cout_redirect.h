/*
 * Saves the buffer that std::cout had and restores it on destruction, so nested redirects must end
 * in reverse order.
 */
#ifndef STRINGA_TESTS_COUT_REDIRECT_H
#define STRINGA_TESTS_COUT_REDIRECT_H

#include <iostream>
#include <streambuf>

// Points std::cout at another buffer for its lifetime, then back.
class cout_redirect {
public:
    // rdbuf installs the target and returns the buffer it replaces.
    explicit cout_redirect(std::streambuf* target) : previous_(std::cout.rdbuf(target)) {}
    ~cout_redirect() { std::cout.rdbuf(previous_); }
    cout_redirect(const cout_redirect&) = delete;
    cout_redirect& operator=(const cout_redirect&) = delete;
    cout_redirect(cout_redirect&&) = delete;
    cout_redirect& operator=(cout_redirect&&) = delete;

private:
    std::streambuf* previous_;
};

#endif
