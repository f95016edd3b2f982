// The registry: keys and values kept in one file, changed whole and in one step.

#include "platform/com/Registry.h"
#include "tests/support/IsolatedDataHome.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace com;

// Drives the registry's calls against a store file under the data home and checks both what the
// calls return and what ends up in that file and its folder. Set and Get open and close a key of
// their own on each call, so no handle outlives them; tests that need one across several steps
// open it themselves. Two tests point ORVEX_REGISTRY at another folder. That variable belongs to
// the whole process, so they unset it before anything should reach the default store again.
class RegistryTest : public testsupport::IsolatedDataHome {
protected:
    // Sets a text value at `path` and closes the key.
    long Set(const std::string& path, const std::string& name, const std::string& text) {
        HKEY key = nullptr;
        // Creates the missing levels along the path too and opens those that exist, so
        // "Top\\Middle\\Leaf" needs no earlier call for "Top".
        long status = RegCreateKeyEx(HKEY_CLASSES_ROOT, path, &key);
        if (status != ERROR_SUCCESS)
            return status;
        status = RegSetValueEx(key, name, text);
        RegCloseKey(key);
        return status;
    }
    // Folds every failure into nullopt: a missing key, a missing value and a value that isn't text
    // look alike here. A test that must tell them apart calls RegQueryValueEx itself.
    std::optional<std::string> Get(const std::string& path, const std::string& name) {
        HKEY key = nullptr;
        if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path, &key) != ERROR_SUCCESS)
            return std::nullopt;
        std::string text;
        const long status = RegQueryValueEx(key, name, text);
        RegCloseKey(key);
        return status == ERROR_SUCCESS ? std::optional(text) : std::nullopt;
    }
};

TEST_F(RegistryTest, TheStoreLivesUnderTheDataHomeUnlessTheVariableSaysElsewhere) {
    EXPECT_EQ(RegistryFilePath(), DataHome().File("orvex/registry"));
    ASSERT_EQ(Set("A", "", "home"), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::exists(DataHome().File("orvex/registry")));

    testsupport::TempDir elsewhere;
    setenv("ORVEX_REGISTRY", elsewhere.File("other").c_str(), 1);
    EXPECT_EQ(RegistryFilePath(), elsewhere.File("other"));
    // "A" exists in the store at home, so finding nothing shows that the path is looked up afresh
    // and no content is carried over from the earlier store.
    EXPECT_EQ(Get("A", ""), std::nullopt);
    ASSERT_EQ(Set("A", "", "other"), ERROR_SUCCESS);
    unsetenv("ORVEX_REGISTRY");
    // Both stores hold a value at "A" with different text, so "home" also proves that the write of
    // "other" went only to the other file.
    EXPECT_EQ(Get("A", ""), "home");
}

TEST_F(RegistryTest, KeysAndValuesNestReadBackAndKeepTheirCase) {
    ASSERT_EQ(Set("CLSID\\{X}\\InprocServer32", "", "/lib/m.so"), ERROR_SUCCESS);
    // The same key in lower case must find the existing one. A second key would show up below,
    // where index 1 has to report the end of the enumeration.
    ASSERT_EQ(Set("clsid\\{x}\\inprocserver32", "ThreadingModel", "Apartment"), ERROR_SUCCESS);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{X}", &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, "Count", uint32_t(7)), ERROR_SUCCESS);
    uint32_t count = 0;
    EXPECT_EQ(RegQueryValueEx(key, "count", count), ERROR_SUCCESS);
    EXPECT_EQ(count, 7u);
    std::string text;
    // A name that exists with another type gives a different error from a name that doesn't exist.
    EXPECT_EQ(RegQueryValueEx(key, "Count", text), ERROR_UNSUPPORTED_TYPE);
    EXPECT_EQ(RegQueryValueEx(key, "Missing", text), ERROR_FILE_NOT_FOUND);
    std::string name;
    ASSERT_EQ(RegEnumKeyEx(key, 0, name), ERROR_SUCCESS);
    EXPECT_EQ(name, "InprocServer32"); // the case it was created with
    EXPECT_EQ(RegEnumKeyEx(key, 1, name), ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
    EXPECT_EQ(Get("CLSID\\{X}\\InprocServer32", ""), "/lib/m.so");
    EXPECT_EQ(Get("CLSID\\{X}\\InprocServer32", "threadingmodel"), "Apartment");
    EXPECT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{Y}", &key), ERROR_FILE_NOT_FOUND);
    // The literal holds two backslashes in a row, hence an empty name between them. That is
    // refused as malformed, while the well-formed path above is merely not found.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "CLSID\\\\{Y}", &key), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, AnyTextSurvivesTheFile) {
    // The space after \x7F ends the hex escape; without it the "e" of "end" would be read as
    // another hex digit.
    const std::string awkward = "quote \" percent % newline \n tab \t bracket ] back \\ \x7F end";
    // No backslash here: in a key path it separates levels, while value names and texts may
    // contain it.
    const std::string keyName = "key ] with [ odd % \" names";
    ASSERT_EQ(Set(keyName + "\\inner", awkward, awkward), ERROR_SUCCESS);
    EXPECT_EQ(Get(keyName + "\\inner", awkward), awkward);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, keyName, &key), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, DeletingKeys) {
    ASSERT_EQ(Set("Top\\Middle\\Leaf", "", "x"), ERROR_SUCCESS);
    HKEY middle = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "Top\\Middle", &middle), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Top\\Middle"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, "Top\\Middle\\Leaf"), ERROR_SUCCESS);
    // Leaf is put back so that the tree deletion has nested keys to remove.
    ASSERT_EQ(Set("Top\\Middle\\Leaf", "", "x"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, "Top"), ERROR_SUCCESS);
    // The handle opened before the deletion is still held, but writing through it must fail and
    // not bring the key back; the next deletion of "Top" finds nothing.
    EXPECT_EQ(RegSetValueEx(middle, "", "late"), ERROR_KEY_DELETED);
    RegCloseKey(middle);
    EXPECT_EQ(RegDeleteTree(HKEY_CLASSES_ROOT, "Top"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, AStoreThatIsNoRegistryIsNeverOverwritten) {
    ASSERT_EQ(Set("CLSID\\{X}", "", "Orvex Control"), ERROR_SUCCESS);
    ASSERT_EQ(Set("CLSID\\{X}\\Sub", "Number", "1"), ERROR_SUCCESS);
    const std::string file = RegistryFilePath();
    const std::string valid = testsupport::ReadFile(file);
    // Every cut of a valid store, and a few lies: each either reads as a registry (which a
    // change may then rewrite) or is refused and left exactly as it was.
    std::vector<std::string> stores;
    // Starts with the empty store and stops one byte short of the whole one.
    for (size_t n = 0; n < valid.size(); ++n)
        stores.push_back(valid.substr(0, n));
    stores.push_back("not a registry\n");
    stores.push_back(valid + "\"dangling=\n");
    stores.push_back(valid + "@=dword:12\n");
    stores.push_back(valid + "[OTHER_ROOT\\x]\n");
    stores.push_back(valid + "@=\"bad escape %G1\"\n");
    int refused = 0;
    for (const std::string& store : stores) {
        // Replaces the whole file, so a "New" key written in an earlier round can't satisfy this
        // one.
        testsupport::WriteFile(file, store);
        const long status = Set("New", "", "value");
        if (status == ERROR_BADDB) {
            ++refused;
            EXPECT_EQ(testsupport::ReadFile(file), store) << "store of " << store.size();
        } else {
            EXPECT_EQ(status, ERROR_SUCCESS);
            EXPECT_EQ(Get("New", ""), "value");
        }
    }
    // Only five stores were added by hand, so more than five refusals means that some of the cuts
    // were refused too.
    EXPECT_GT(refused, 5);
}

TEST_F(RegistryTest, ChangesLeaveNoTemporaryFilesBehind) {
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(Set("K" + std::to_string(i), "", "v"), ERROR_SUCCESS);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(DataHome().File("orvex")))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"registry", "registry.lock"}));
}

// However deep a caller nests keys, a store stays one that every walk of the tree can take.
TEST_F(RegistryTest, KeysNestAtMost512LevelsDeep) {
    // Builds a path of `depth` names: path(3) is "k0\\k1\\k2".
    const auto path = [](size_t depth) {
        std::string text = "k0";
        for (size_t level = 1; level < depth; ++level)
            text += "\\k" + std::to_string(level);
        return text;
    };
    EXPECT_EQ(Set(path(512), "", "deepest"), ERROR_SUCCESS);
    EXPECT_EQ(Get(path(512), ""), "deepest");
    EXPECT_EQ(Set(path(513), "", "deeper"), ERROR_INVALID_PARAMETER);
    HKEY key = nullptr;
    // Depth counts from the root, not from the handle: below level 511, "a" is level 512 and
    // allowed, while "a\\b" would reach 513.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, path(511), &key), ERROR_SUCCESS);
    HKEY below = nullptr;
    EXPECT_EQ(RegCreateKeyEx(key, "a", &below), ERROR_SUCCESS);
    RegCloseKey(below);
    EXPECT_EQ(RegCreateKeyEx(key, "a\\b", &below), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
    EXPECT_EQ(Get(path(512), ""), "deepest");
}

// Writers killed at any moment leave no temporary file: the store's is unnamed until it takes
// the store's place, and what a kill between the two leaves is removed by the next writer.
TEST_F(RegistryTest, KilledWritersLeaveNoTemporaries) {
    // A store of some size, so that a write takes long enough to be killed in.
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(Set("Bulk\\K" + std::to_string(i), "", std::string(1000, 'v')), ERROR_SUCCESS);
    // The fixed seed repeats the same delays on every run, from 2000 to 21999 microseconds.
    std::mt19937 random(7);
    for (int kill = 0; kill < 40; ++kill) {
        // The child writes in an endless loop and ends only by the kill, so it never returns into
        // the test runner.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i)
                Set("Churn", "", std::to_string(i));
        }
        ::usleep(useconds_t(2000 + random() % 20000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    // One complete change after the last kill gives a writer the chance to clear what that kill
    // left. Its success also shows that a killed writer doesn't keep the store locked.
    ASSERT_EQ(Set("After", "", "x"), ERROR_SUCCESS);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(DataHome().File("orvex")))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"registry", "registry.lock"}));
    EXPECT_EQ(Get("Bulk\\K199", ""), std::string(1000, 'v'));
}

// A store the variable puts elsewhere (a system folder, say) gets no lock file beside it: the
// writers lock its folder instead, and still lose no change to each other.
TEST_F(RegistryTest, NoLockFileIsMadeBesideAStoreTheVariableNames) {
    testsupport::TempDir folder;
    const std::string store = folder.File("registry");
    setenv("ORVEX_REGISTRY", store.c_str(), 1);
    // The writers share one key but use separate value names, such as "2.7" for writer 2's value
    // 7. A writer saving from a stale copy would drop another's name.
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([this, w] {
            for (int v = 0; v < 10; ++v)
                EXPECT_EQ(Set("Shared", std::to_string(w) + "." + std::to_string(v), "x"),
                          ERROR_SUCCESS);
        });
    for (auto& t : writers)
        t.join();
    for (int w = 0; w < 4; ++w)
        for (int v = 0; v < 10; ++v)
            EXPECT_EQ(Get("Shared", std::to_string(w) + "." + std::to_string(v)), "x");
    // Comes after the joins and the reads, since Get also finds the store through the variable.
    unsetenv("ORVEX_REGISTRY");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"registry"}));
}

TEST_F(RegistryTest, ConcurrentWritersLoseNoChange) {
    constexpr int kWriters = 4;
    constexpr int kValues = 25;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([this, w] {
            for (int v = 0; v < kValues; ++v)
                EXPECT_EQ(Set("Shared", std::to_string(w) + "." + std::to_string(v), "x"),
                          ERROR_SUCCESS);
        });
    // All writers are done before the first read, so a missing value is a lost change and not one
    // still to come.
    for (auto& t : writers)
        t.join();
    for (int w = 0; w < kWriters; ++w)
        for (int v = 0; v < kValues; ++v)
            EXPECT_EQ(Get("Shared", std::to_string(w) + "." + std::to_string(v)), "x");
}

} // namespace
