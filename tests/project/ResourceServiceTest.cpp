/*
 * Exercises ResourceService with small readers and writers on real files in a temporary folder. A
 * load opens the path, hands stream and size to the reader and wraps the outcome in a ResourceDTO:
 * a document, none after a rejection, or none with failed or unopened set and the reason in
 * refusal. Saving runs the other way, from serializer to bytes to file, and answers with a bool.
 * Log lines are read from a LogCapture, which has to exist before the call that writes them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "model/files/ApplicationConfigSerializer.h"
#include "model/files/ResourceParser.h"
#include "model/files/ResourceSerializer.h"
#include "model/files/yaml/YamlFile.h"
#include "model/resources/ApplicationConfig.h"
#include "project/ResourceRepository.h"
#include "project/ResourceService.h"
#include "support/LogCapture.h"
#include "support/PipeBound.h"
#include "support/TempDir.h"

namespace {

// A document that is just its text.
class TextDocument : public Resource {
public:
    // A default document carries this text, so a file reading "empty" shows that create() wrote
    // the serializer's new document.
    std::string text = "empty";
};

// Reads a file as text. "reject" is refused (logged, no document); text starting with "throw:" raises the rest.
class TextParser : public ResourceParser {
public:
    DocumentRead readStream(std::istream& stream, std::uint64_t size) override {
        // Counted before the text is looked at, so rejected and throwing reads count too, and zero
        // means the reader was never entered.
        ++calls;
        lastSize = size;
        // Stream buffer iterators take the raw characters, so spaces and line breaks survive;
        // formatted reading with >> would stop at the first space of "hello world".
        std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        if (text == "reject") {
            ostrel::log << ostrel::ERROR << "Rejected." << std::endl;
            return nullptr;
        }
        // rfind from position 0 can match only at the very start. The prefix is six characters
        // long, so substr(6) leaves just the message to raise.
        if (text.rfind("throw:", 0) == 0) {
            throw std::runtime_error(text.substr(6));
        }
        auto document = std::make_unique<TextDocument>();
        document->text = text;
        return document;
    }
    int calls = 0;
    std::uint64_t lastSize = 0;
};

// Writes a document's text; the text "explode" makes it fail. The empty document is "empty".
class TextSerializer : public ResourceSerializer {
public:
    std::vector<char> serialize(const Resource& resource) override {
        // The cast is unchecked: this writer may only be given handles that hold a TextDocument.
        const auto& document = static_cast<const TextDocument&>(resource);
        if (document.text == "explode") {
            // Raised before any bytes are returned, so a save that fails here has nothing to put
            // in the file.
            throw std::runtime_error("writer failed");
        }
        return std::vector<char>(document.text.begin(), document.text.end());
    }
    std::vector<char> serialize() override { return serialize(TextDocument()); }
};

// A small YAML reader over the shared helpers: a syntax error is refused, a wrong value raises.
class CountParser : public ResourceParser {
public:
    DocumentRead readStream(std::istream& stream, std::uint64_t) override {
        // An empty optional stands for text that is not well-formed YAML and becomes a rejection.
        // Errors from the conversion further down are not caught, so they reach the service as
        // exceptions.
        std::optional<YAML::Node> tree = ostrel::yaml_file::load(stream);
        if (!tree) {
            return nullptr;
        }
        auto document = std::make_unique<TextDocument>();
        document->text = std::to_string(ostrel::yaml_file::toInt((*tree)["count"]));
        return document;
    }
};

// Writes an application configuration with its token in the clear, as the real file holds it.
class ConfigSerializer : public ResourceSerializer {
public:
    std::vector<char> serialize(const Resource& resource) override {
        const auto& config = static_cast<const ApplicationConfig&>(resource);
        // The token sits on a line of its own, followed by a harmless setting, so the log test can
        // see that the token's value alone is replaced.
        const std::string text = "tokenId: " + config.tokenId + "\ndarkMode: " + (config.darkMode ? "true" : "false");
        return std::vector<char>(text.begin(), text.end());
    }
    std::vector<char> serialize() override { return serialize(ApplicationConfig()); }
};

std::unique_ptr<ResourceDTO> handleOf(const std::string& text) {
    auto document = std::make_shared<TextDocument>();
    document->text = text;
    return std::make_unique<ResourceDTO>(document);
}

// The test framework builds a new fixture for each test, so the folder starts fresh and
// parser.calls starts at zero.
class ResourceServiceTest : public testing::Test {
protected:
    std::string file(const std::string& relative) const { return (dir / relative).string(); }

    ostrel_test::TempDir dir;
    // Has to be declared before service, which is constructed from it; members are initialised in
    // the order of their declaration.
    ResourceRepository repository;
    ResourceService service{repository};
    TextParser parser;
    TextSerializer serializer;
};

} // namespace

TEST_F(ResourceServiceTest, LoadGivesTheParsedDocumentAndTheFileSize) {
    ostrel_test::writeFile(dir / "a.txt", "hello world");
    ostrel_test::LogCapture log;
    std::unique_ptr<ResourceDTO> handle = service.load(parser, file("a.txt"));
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(handle->resource, nullptr);
    EXPECT_EQ(static_cast<TextDocument&>(*handle->resource).text, "hello world");
    // The reader is told the size in bytes: "hello world" has 11.
    EXPECT_EQ(parser.lastSize, 11u);
    EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
}

TEST_F(ResourceServiceTest, RejectedFileGivesAHandleWithoutDocument) {
    ostrel_test::writeFile(dir / "a.txt", "reject");
    ostrel_test::LogCapture log;
    std::unique_ptr<ResourceDTO> handle = service.load(parser, file("a.txt"));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->resource, nullptr);
    // The reader has already logged why it rejected the file, and the service adds no error of its
    // own. That separates a rejection from an exception.
    EXPECT_FALSE(log.contains("Error loading resource"));
}

// An error escaping the reader says nothing of what the file holds: one log line, and a handle without a document
// that says the read failed, and why, rather than that the file was refused.
TEST_F(ResourceServiceTest, ErrorsEscapingTheReaderBecomeOneLogLineAndAFailedHandle) {
    ostrel_test::writeFile(dir / "a.txt", "throw:Invalid format for complex number.");
    ostrel_test::LogCapture log;
    std::unique_ptr<ResourceDTO> handle = service.load(parser, file("a.txt"));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->resource, nullptr);
    EXPECT_TRUE(handle->failed);
    // The file was opened and its reading began, so the handle says failed and not unopened; a
    // missing file or a pipe gives the opposite flag.
    EXPECT_FALSE(handle->unopened);
    EXPECT_EQ(handle->refusal, "Invalid format for complex number.");
    EXPECT_TRUE(log.contains("[ERROR] Error loading resource: Invalid format for complex number.\n")) << log.text();
}

TEST_F(ResourceServiceTest, YamlReaderOutcomes) {
    CountParser yamlParser;
    {
        ostrel_test::writeFile(dir / "good.yml", "count: 0x10\n");
        std::unique_ptr<ResourceDTO> handle = service.load(yamlParser, file("good.yml"));
        ASSERT_TRUE(handle && handle->resource);
        // The helper accepts hexadecimal, so 0x10 arrives as the integer 16 and to_string writes
        // it in decimal.
        EXPECT_EQ(static_cast<TextDocument&>(*handle->resource).text, "16");
    }
    {
        ostrel_test::writeFile(dir / "broken.yml", "count: [1, 2\n");
        ostrel_test::LogCapture log;
        std::unique_ptr<ResourceDTO> handle = service.load(yamlParser, file("broken.yml"));
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->resource, nullptr);
        EXPECT_TRUE(log.contains("[ERROR] Parsing error: line 2, column 1: end of sequence flow not found\n"))
            << log.text();
        EXPECT_FALSE(log.contains("Error loading resource"));
    }
    // Three well-formed files without a usable integer: a word, a missing key and a map. They get
    // past the syntax check and raise in toInt, so the handle is marked failed, unlike the broken
    // file above.
    for (const char* content : {"count: ten\n", "other: 1\n", "count: {a: 1}\n"}) {
        ostrel_test::writeFile(dir / "wrong.yml", content);
        ostrel_test::LogCapture log;
        std::unique_ptr<ResourceDTO> handle = service.load(yamlParser, file("wrong.yml"));
        ASSERT_NE(handle, nullptr) << content;
        EXPECT_EQ(handle->resource, nullptr) << content;
        EXPECT_TRUE(handle->failed) << content;
        EXPECT_TRUE(log.contains("[ERROR] Error loading resource: ")) << content;
    }
}

TEST_F(ResourceServiceTest, MissingFileIsNeverHandedToTheReader) {
    ostrel_test::LogCapture log;
    // Path, colon and the system's message: the handle and the log line must both carry this same
    // text.
    const std::string reason =
        file("missing.txt") + ": " + std::make_error_code(std::errc::no_such_file_or_directory).message();
    std::unique_ptr<ResourceDTO> missing = service.load(parser, file("missing.txt"));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->resource, nullptr);
    EXPECT_TRUE(missing->unopened);
    EXPECT_EQ(missing->refusal, reason);
    EXPECT_EQ(parser.calls, 0);
    EXPECT_TRUE(log.contains("[ERROR] Error loading resource: " + reason));
    // The repository itself answers -1, which cannot be mistaken for the 0 of an empty file, and
    // gives a null pointer instead of a stream.
    EXPECT_EQ(repository.getSize(file("missing.txt")), -1);
    EXPECT_EQ(repository.load(file("missing.txt")), nullptr);
}

// A document that became a pipe is refused at once, never waited on for a writer, and never handed to the reader.
TEST_F(ResourceServiceTest, APipeIsRefusedAtOnceWithItsReason) {
    const std::string pipe = file("piped.yml");
    // Mode 0600 lets the owner read and write the pipe, so the refusal comes from the kind of file
    // and not from missing permissions.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::unique_ptr<ResourceDTO> loaded;
    std::int64_t size = 0;
    // Opening a pipe for reading normally blocks until a writer appears. Both the load and the
    // size query run inside this bound, since either could hang there; their results go to outer
    // variables to be checked afterwards.
    EXPECT_TRUE(ostrel_test::readsWithoutWaitingOn(pipe, [&] {
        loaded = service.load(parser, pipe);
        size = repository.getSize(pipe);
    })) << "the load waited on the pipe";
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->resource, nullptr);
    EXPECT_TRUE(loaded->unopened);
    EXPECT_EQ(loaded->refusal, pipe + " is not a plain file (a pipe); nothing is read from it");
    EXPECT_EQ(parser.calls, 0);
    EXPECT_EQ(size, -1);
}

TEST_F(ResourceServiceTest, SaveCreatesMissingFoldersAndReplacesTheWholeFile) {
    // None of the three folders between the temporary folder and the file exists yet, so the first
    // save has to make them all.
    const std::string target = file("proj/tmp/netlist/netlist.yml");
    EXPECT_TRUE(service.save(serializer, target, *handleOf("a long first content")));
    EXPECT_EQ(ostrel_test::readFile(target), "a long first content");
    // The second text is shorter on purpose: writing it over the first without dropping the rest
    // would leave "shortg first content".
    EXPECT_TRUE(service.save(serializer, target, *handleOf("short")));
    EXPECT_EQ(ostrel_test::readFile(target), "short");

    // A file name without an extension is a file too, not a folder to make.
    const std::string bare = file("proj/tmp/notes/README");
    EXPECT_TRUE(service.save(serializer, bare, *handleOf("plain")));
    EXPECT_EQ(ostrel_test::readFile(bare), "plain");
}

// A new document is made new: whatever is at its name (a file the caller did not see, a link planted between the
// caller's look and the write) is refused and left as it is, never written through or over; the failure names it.
TEST_F(ResourceServiceTest, CreateAndDuplicateMakeANewFileAndNeverWriteThroughWhatIsThere) {
    // Lies outside the project folder and is the target of one planted link, so a write that
    // followed the link would change it.
    ostrel_test::writeFile(dir / "outside" / "notes.txt", "outside");
    ostrel_test::writeFile(dir / "proj" / "configuration" / "main.yml", "main's content");
    const std::string target = file("proj/configuration/new.yml");
    const struct {
        const char* what;
        std::function<void()> plant;
        std::string failure;
    } cases[] = {
        {"a file", [&] { ostrel_test::writeFile(target, "old content that is longer"); },
         target + " is a file; nothing is written through it or over it"},
        {"a link to nowhere", [&] { std::filesystem::create_symlink(dir / "outside" / "made.yml", target); },
         target + " is a link to " + (dir / "outside" / "made.yml").string() +
             "; nothing is written through it or over it"},
        {"a link to an outside file", [&] { std::filesystem::create_symlink(dir / "outside" / "notes.txt", target); },
         target + " is a link to " + (dir / "outside" / "notes.txt").string() +
             "; nothing is written through it or over it"},
    };
    // The plants are functions because they must run inside the loop, after the previous round's
    // entry is gone; running them all up front would make them collide on the one target name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing a link removes the link itself and not the file it points to. In the first
        // round nothing is there, which remove() reports by returning false, without an error.
        std::filesystem::remove(target);
        c.plant();
        // Taken after planting, so the planted entry belongs to the expected state and both
        // refused calls together must leave the tree equal to it.
        const auto before = ostrel_test::entriesBelow(dir.path());
        ostrel_test::LogCapture log;
        std::string failure;
        EXPECT_FALSE(service.create(serializer, target, &failure));
        EXPECT_EQ(failure, c.failure);
        // Emptied so that the text checked next must come from duplicate() and cannot be left over
        // from create().
        failure.clear();
        EXPECT_FALSE(service.duplicate(file("proj/configuration/main.yml"), target, &failure));
        EXPECT_EQ(failure, c.failure);
        EXPECT_TRUE(log.contains("[ERROR] Error saving resource: " + c.failure + ".\n")) << log.text();
        EXPECT_EQ(ostrel_test::entriesBelow(dir.path()), before);
    }

    std::filesystem::remove(target);
    ostrel_test::LogCapture log;
    // The same call on the same path succeeds once the name is free, so the refusals above were
    // due to what stood there.
    EXPECT_TRUE(service.create(serializer, target));
    EXPECT_EQ(ostrel_test::readFile(target), "empty");
    EXPECT_TRUE(log.contains("[DEBUG] Serialized new data:\n"));
    // The folder "copies" does not exist yet, so duplicating has to make it, as saving does.
    EXPECT_TRUE(service.duplicate(file("proj/configuration/main.yml"), file("proj/copies/main.yml")));
    EXPECT_EQ(ostrel_test::readFile(dir / "proj" / "copies" / "main.yml"), "main's content");
}

TEST_F(ResourceServiceTest, FailedSavesAreReportedAndKeepTheOldFile) {
    const std::string target = file("doc.txt");
    ostrel_test::writeFile(target, "old");
    // A regular file that later paths use as if it were a folder, so the system itself refuses
    // them.
    ostrel_test::writeFile(dir / "plain", "a regular file");
    struct Case {
        std::string path;
        std::unique_ptr<ResourceDTO> handle;
        std::string reason;
        std::string systemReason; // the system's own words, when the system refused
    };
    // Filled by push_back because a case owns its handle through a unique_ptr, and an initializer
    // list would need to copy it.
    std::vector<Case> cases;
    // This case and the next fail before the disk is touched: the writer raises, or the handle has
    // no document to give it.
    cases.push_back({target, handleOf("explode"), "writer failed", ""});
    cases.push_back({target, std::make_unique<ResourceDTO>(), "no document", ""});
    // The folder would be below a file.
    // The system's own words follow the user's locale.
    const std::string notAFolder = std::make_error_code(std::errc::not_a_directory).message();
    // Two depths fail at two steps. For plain/sub/doc.txt the folder plain/sub cannot be made, and
    // the error names that folder; for plain/doc.txt the parent exists but is a file, so the write
    // fails and the error names the document.
    cases.push_back({file("plain/sub/doc.txt"), handleOf("new"), "", notAFolder + " [" + file("plain/sub") + "]"});
    cases.push_back(
        {file("plain/doc.txt"), handleOf("new"), "could not write " + file("plain/doc.txt") + ": ", notAFolder});
    for (const Case& c : cases) {
        ostrel_test::LogCapture log;
        EXPECT_FALSE(service.save(serializer, c.path, *c.handle)) << c.path;
        EXPECT_TRUE(log.contains("[ERROR] Error saving resource: " + c.reason)) << log.text();
        // The added line break pins the system's words to the end of the log line.
        EXPECT_TRUE(log.contains(c.systemReason + (c.systemReason.empty() ? "" : "\n"))) << log.text();
        // Both files are read again after every case, so damage is traced to the case that did it.
        EXPECT_EQ(ostrel_test::readFile(target), "old");
        EXPECT_EQ(ostrel_test::readFile(dir / "plain"), "a regular file");
    }
    ostrel_test::LogCapture log;
    // A create that fails on disk reports with the same wording as a save.
    EXPECT_FALSE(service.create(serializer, file("plain/new.txt")));
    EXPECT_TRUE(log.contains("[ERROR] Error saving resource: could not write " + file("plain/new.txt") + ": " +
                             notAFolder + "\n"))
        << log.text();
}

TEST_F(ResourceServiceTest, DebugDumpShowsTheBytes) {
    ostrel_test::LogCapture log;
    EXPECT_TRUE(service.save(serializer, file("doc.txt"), *handleOf("line one\nline two")));
    EXPECT_TRUE(log.contains("[DEBUG] Serialized data:\n"));
    // The dump keeps the document's own line break and ends with one more that the document does
    // not have.
    EXPECT_TRUE(log.contains("line one\nline two\n"));
}

TEST_F(ResourceServiceTest, BuildTokenNeverReachesTheLog) {
    ConfigSerializer configSerializer;
    auto config = std::make_shared<ApplicationConfig>();
    config->tokenId = "s3cr3t-T0KEN";
    config->darkMode = true;
    const std::string target = file("cfg/app_cfg.yml");
    ostrel_test::LogCapture log;
    // The handle shares the caller's configuration instead of a copy, so redacting in place would
    // show up in the last check of this test.
    ASSERT_TRUE(service.save(configSerializer, target, ResourceDTO(config)));
    // The file must hold the real token, since redaction concerns the log alone.
    EXPECT_EQ(ostrel_test::readFile(target), "tokenId: s3cr3t-T0KEN\ndarkMode: true");
    EXPECT_FALSE(log.contains("s3cr3t-T0KEN")) << log.text();
    EXPECT_TRUE(log.contains("tokenId: <redacted>\ndarkMode: true")) << log.text();
    EXPECT_EQ(config->tokenId, "s3cr3t-T0KEN"); // the caller's document is untouched
}

TEST_F(ResourceServiceTest, FilesHoldingTheTokenAreOwnerOnly) {
    namespace fs = std::filesystem;
    ConfigSerializer configSerializer;
    const std::string target = file("app_cfg.yml");
    auto config = std::make_shared<ApplicationConfig>();

    ASSERT_TRUE(service.save(configSerializer, target, ResourceDTO(config)));
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read); // a default file keeps ordinary permissions
    // The file now exists with mode 0644. Saving the token to the same path has to narrow it to
    // 0600, not carry over the old permissions.
    config->tokenId = "s3cr3t-T0KEN";
    ASSERT_TRUE(service.save(configSerializer, target, ResourceDTO(config)));
    // The mask leaves only the nine read, write and execute bits, and comparing for equality also
    // shows that the owner keeps both reading and writing.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ResourceServiceTest, SettingsAreOwnerOnlyEvenBeforeATokenIsSet) {
    namespace fs = std::filesystem;
    const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    // This is the application's own serializer, not the test's ConfigSerializer, and the documents
    // below have no token set, so the narrow permissions cannot depend on finding one.
    ApplicationConfigSerializer settingsSerializer;

    const std::string saved = file("saved/app_cfg.yml");
    ASSERT_TRUE(service.save(settingsSerializer, saved, ResourceDTO(std::make_shared<ApplicationConfig>())));
    EXPECT_EQ(fs::status(saved).permissions() & fs::perms::all, ownerOnly);

    const std::string created = file("created/app_cfg.yml");
    // Creating is checked separately from saving because it starts from the serializer's own new
    // document, with no handle passed in.
    ASSERT_TRUE(service.create(settingsSerializer, created));
    EXPECT_EQ(fs::status(created).permissions() & fs::perms::all, ownerOnly);
}
