// The simulated PC's files: the machine's own, with the faults a test
// injects between them and the DOS file services.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/files/dos_file.h"
#include "platform/files/file_system.h"
#include "platform/sim/sim_internal.h"

namespace {
// Lays injected faults over the native files. A fault is stored under a file's bare name; open
// copies it into the record of the new handle, and read and close follow that copy, while exists
// and why_not look the name up afresh. The data itself comes from the native files, with reads
// shortened or refused on the way.
struct Fault {
    SimFileFault kind = SimFileFault::NONE;
    size_t at = 0;
};
struct OpenFile {
    Fault fault;
    size_t offset = 0;    // bytes read so far
    bool failed = false;  // the one failing read came
};
std::map<std::string, Fault> faults;  // by name, upper-cased
std::map<intptr_t, OpenFile> open_files;

std::string key(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; p++)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    std::string k = name;
    for (char& c : k)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return k;
}

Fault fault_of(const char* path)
{
    const auto it = faults.find(key(path));
    return it == faults.end() ? Fault{} : it->second;
}

class SimFiles final : public FileSystem {
public:
    intptr_t open(const char* dos_path) override
    {
        const Fault f = fault_of(dos_path);
        if (f.kind == SimFileFault::MISSING || f.kind == SimFileFault::UNOPENABLE)
            return -1;
        const intptr_t h = native_files().open(dos_path);
        if (h != -1)
            open_files[h] = OpenFile{f};
        return h;
    }
    ptrdiff_t read(intptr_t file, void* buf, size_t size) override
    {
        OpenFile& o = open_files.at(file);
        const size_t at = o.fault.at;
        switch (o.fault.kind) {
        case SimFileFault::SHORT_READS:
            // At least 1, as a read of 0 bytes would look like the end of the file.
            size = std::min(size, std::max<size_t>(at, 1));
            break;
        case SimFileFault::READ_ERROR:
        case SimFileFault::CUT_SHORT:
            if (o.offset >= at)
                return o.fault.kind == SimFileFault::READ_ERROR ? -1 : 0;
            // Ends the read exactly at the limit: with `at` 10, a first read of 8 gets 8, the next
            // gets 2, and the one after meets the fault above.
            size = std::min(size, at - o.offset);
            break;
        case SimFileFault::READ_ERROR_ONCE:
            if (o.offset >= at && !o.failed) {
                o.failed = true;
                return -1;
            }
            // Until the failure `offset` is below `at` here, so the difference cannot wrap;
            // afterwards reads go on unshortened.
            if (!o.failed)
                size = std::min(size, at - o.offset);
            break;
        default:
            break;
        }
        const ptrdiff_t n = native_files().read(file, buf, size);
        if (n > 0)
            o.offset += size_t(n);
        return n;
    }
    int close(intptr_t file) override
    {
        // Looked up before the entry is erased. The native file is closed even when a failure is
        // reported, so its handle does not leak.
        const bool fails = open_files.at(file).fault.kind == SimFileFault::CLOSE_FAILS;
        open_files.erase(file);
        const int r = native_files().close(file);
        return fails ? -1 : r;
    }
    int exists(const char* dos_path) override
    {
        return fault_of(dos_path).kind == SimFileFault::MISSING ? 0 : native_files().exists(dos_path);
    }
    std::string why_not(const char* dos_path, std::string* host) override
    {
        // Asked under a fault too, as nothing else here fills in `host`.
        const std::string why = native_files().why_not(dos_path, host);
        switch (fault_of(dos_path).kind) {
        case SimFileFault::MISSING:
            return "missing: the simulated PC's fault";
        case SimFileFault::UNOPENABLE:
            return "unopenable: the simulated PC's fault";
        default:
            return why;
        }
    }
};
SimFiles files;
}  // namespace

FileSystem& file_system() { return files; }

namespace sim {
void reset_files()
{
    dos_files_close_all();
    faults.clear();
}
}  // namespace sim

void sim_file_fault(const std::string& name, SimFileFault fault, size_t at)
{
    faults[key(name.c_str())] = Fault{fault, at};
}
int sim_files_open() { return int(open_files.size()); }
