#pragma once

#include <string>
#include <string_view>

// Path texts as the platform handles them: '/' separates components, repeated slashes count
// as one, and a trailing slash is dropped (except for "/" itself). Pure text operations: the
// file system is never asked.
namespace ns {

// "/tmp" + "scratch.tiff" -> "/tmp/scratch.tiff"; "/tmp/" + "a" -> "/tmp/a"; "" + "a" -> "a".
std::string stringByAppendingPathComponent(std::string_view path, std::string_view component);

// "/tmp/scratch.tiff" -> "scratch.tiff"; "/tmp/" -> "tmp"; "/" -> "/"; "" -> "".
std::string lastPathComponent(std::string_view path);

// The text after the last "." of the last component: "a/b.c/d" -> "", ".hidden" -> "",
// "a." -> "", "x.tar.gz" -> "gz".
std::string pathExtension(std::string_view path);

// "/tmp/scratch.tiff" -> "/tmp/scratch"; "a." -> "a"; ".hidden" -> ".hidden"; "/tmp/" -> "/tmp".
std::string stringByDeletingPathExtension(std::string_view path);

// "/tmp/scratch.tiff" -> "/tmp"; "/tmp/" -> "/"; "/" -> "/"; "scratch.tiff" -> "".
std::string stringByDeletingLastPathComponent(std::string_view path);

}
