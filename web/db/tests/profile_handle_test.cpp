// The registry of profile handles: numbering, one record per executable,
// failures that leave an unopened record, releasing singly, per owner and all
// at once, and a record released while another thread queries it.
#include <gtest/gtest.h>
#include <json/json.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "profile_handle.h"
#include "qx_testing/temporary_folder.h"

namespace {

using Record = std::shared_ptr<ProfileHandle>;

// Every test starts and ends with an empty registry, numbering from 0.
class ProfileHandles : public ::testing::Test {
protected:
    void SetUp() override { ProfileHandle::ReleaseAll(); }
    void TearDown() override { ProfileHandle::ReleaseAll(); }

    // An executable file at the path under the folder.
    std::string Image(const std::string& relative) const
    {
        const std::filesystem::path image = folder_.Path() / relative;
        std::filesystem::create_directories(image.parent_path());
        QxTesting::WriteFile(image, "image");
        return image.string();
    }

    Record Opened(std::uint32_t owner, const std::string& path)
    {
        Record record = ProfileHandle::Create(owner, path);
        EXPECT_GE(record->handle, 0) << path << ": " << record->error;
        return record;
    }

    QxTesting::TemporaryFolder folder_;
};

TEST_F(ProfileHandles, NumbersStartAt0AndAreNotReused)
{
    const Record first = Opened(1, Image("a.out"));
    const Record second = Opened(1, Image("b.out"));
    EXPECT_EQ(first->handle, 0);
    EXPECT_EQ(second->handle, 1);
    EXPECT_EQ(first->owner, 1U);
    EXPECT_EQ(first->path, folder_ / "a.out");
    EXPECT_TRUE(std::filesystem::exists(folder_ / "a_profile.sqlite"));
    EXPECT_EQ(ProfileHandle::Find(0), first);
    EXPECT_EQ(ProfileHandle::Find(1), second);
    EXPECT_EQ(ProfileHandle::Find(2), nullptr);
    EXPECT_EQ(ProfileHandle::Find(-1), nullptr);

    ProfileHandle::Release(first);
    EXPECT_EQ(first->db, nullptr);
    EXPECT_EQ(ProfileHandle::Find(0), nullptr);
    EXPECT_EQ(Opened(1, Image("c.out"))->handle, 2);
    EXPECT_EQ(Opened(1, folder_ / "a.out")->handle, 3);
}

TEST_F(ProfileHandles, OneExecutableHasOneRecordWhoeverAsksAndHowever)
{
    const Record record = Opened(1, Image("p/app.out"));
    EXPECT_EQ(ProfileHandle::Create(2, folder_ / "p/app.out"), record);
    EXPECT_EQ(record->owner, 1U);
    // A relative path is taken against the working folder.
    const std::filesystem::path workingFolder = std::filesystem::current_path();
    std::filesystem::current_path(folder_.Path());
    const Record relative = ProfileHandle::Create(3, "p/app.out");
    const Record otherCase = ProfileHandle::Create(3, Image("P/app.out"));
    std::filesystem::current_path(workingFolder);
    EXPECT_EQ(relative, record);
    // Names that differ in letter case or by a backslash are other files.
    EXPECT_NE(otherCase, record);
    EXPECT_EQ(otherCase->handle, 1);
    const Record backslash = ProfileHandle::Create(3, Image("p\\app.out"));
    EXPECT_EQ(backslash->handle, 2);
    EXPECT_EQ(backslash->path, folder_ / "p\\app.out");
}

TEST_F(ProfileHandles, AFailedOpeningLeavesAnUnopenedRecordOutsideTheRegistry)
{
    // The image's profile file cannot be made where a folder has its name.
    Image("blocked.out");
    std::filesystem::create_directories(folder_ / "blocked_profile.sqlite");
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {folder_ / "missing.out", "File '" + (folder_ / "missing.out") + "' does not exist"},
        {"", "File '' does not exist"},
        {folder_ / "blocked.out",
         "Failed to create database for '" + (folder_ / "blocked.out") + "': Failure in opening database"},
    };
    for (const auto& c : cases) {
        const Record record = ProfileHandle::Create(1, c.path);
        EXPECT_EQ(record->handle, -1) << c.path;
        EXPECT_EQ(record->error, c.error);
        EXPECT_EQ(record->db, nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(folder_ / "missing_profile.sqlite"));
    EXPECT_EQ(ProfileHandle::Find(0), nullptr);

    // An open record is not opened twice; an unopened one can be opened.
    const Record record = Opened(1, Image("app.out"));
    EXPECT_EQ(record->Open(Image("other.out")), -1);
    EXPECT_EQ(record->error, "Profile Operation has already been initialized");
    EXPECT_EQ(record->handle, 0);
    const Record late = ProfileHandle::Create(1, folder_ / "late.out");
    ASSERT_EQ(late->handle, -1);
    EXPECT_EQ(late->Open(Image("late.out")), 0);
    EXPECT_EQ(late->handle, 1);
    EXPECT_EQ(ProfileHandle::Find(1), late);
}

TEST_F(ProfileHandles, ReleasingAnOwnersRecordsKeepsTheOthers)
{
    const Record a = Opened(1, Image("a.out"));
    const Record b = Opened(2, Image("b.out"));
    const Record c = Opened(1, Image("c.out"));
    ProfileHandle::ReleaseOwner(1);
    EXPECT_EQ(ProfileHandle::Find(0), nullptr);
    EXPECT_EQ(ProfileHandle::Find(1), b);
    EXPECT_EQ(ProfileHandle::Find(2), nullptr);
    EXPECT_EQ(a->db, nullptr);
    EXPECT_NE(b->db, nullptr);
    EXPECT_EQ(c->db, nullptr);
    ProfileHandle::ReleaseOwner(7);
    EXPECT_EQ(ProfileHandle::Find(1), b);
}

TEST_F(ProfileHandles, ReleasingAllFreesEveryRecordAndNumbersFrom0Again)
{
    std::weak_ptr<ProfileHandle> freed;
    freed = Opened(1, Image("a.out"));
    const Record kept = Opened(2, Image("b.out"));
    ProfileHandle::ReleaseAll();
    EXPECT_TRUE(freed.expired());
    EXPECT_EQ(kept->db, nullptr);
    EXPECT_EQ(ProfileHandle::Find(0), nullptr);
    EXPECT_EQ(ProfileHandle::Find(1), nullptr);
    const Record again = Opened(1, folder_ / "b.out");
    EXPECT_NE(again, kept);
    EXPECT_EQ(again->handle, 0);
    // An old record released after the numbering started again leaves the
    // new record of its number alone.
    const Record reused = Opened(1, Image("c.out"));
    ASSERT_EQ(reused->handle, 1);
    ProfileHandle::Release(kept);
    EXPECT_EQ(ProfileHandle::Find(1), reused);
}

// One thread finds the record and queries its database, another releases it;
// the query holds the record's inUse, so the database is never closed under
// it. Rounds bounded in number and time.
TEST_F(ProfileHandles, ARecordReleasedWhileAnotherThreadQueriesItStaysWholeForThatThread)
{
    const std::string image = Image("app.out");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int queries = 0;
    for (int round = 0; round < 40 && std::chrono::steady_clock::now() < deadline; ++round) {
        const std::int32_t handle = Opened(1, image)->handle;
        std::atomic<bool> failed{false};
        std::atomic<int> done{0};
        std::thread reader([&] {
            for (int attempt = 0; attempt < 10000; ++attempt) {
                const Record record = ProfileHandle::Find(handle);
                if (!record) {
                    break;
                }
                const std::lock_guard<std::mutex> use(record->inUse);
                if (!record->db) {
                    break;
                }
                Json::Value result;
                if (record->db->GetProfileData(Json::Value("executable"), result) != -1 ||
                    record->db->GetExecutables(result) != 0) {
                    failed = true;
                }
                ++done;
            }
        });
        std::thread releaser([&] {
            while (done.load() < round % 5) {
                std::this_thread::yield();
            }
            ProfileHandle::Release(ProfileHandle::Find(handle));
        });
        releaser.join();
        reader.join();
        EXPECT_FALSE(failed) << "round " << round;
        EXPECT_EQ(ProfileHandle::Find(handle), nullptr);
        queries += done;
    }
    EXPECT_GT(queries, 0);
}

}  // namespace
