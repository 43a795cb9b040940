// Build helper: renames dynamic symbols of a shared object in place. The DCE glue library's
// functions carry the decorated names of another compiler ("?getDceId@@YAHAAVStr@@@Z"), and
// the GNU toolchain reads "@" in a symbol name as a version, so the library is linked under
// names of the same length and renamed here. The object must be linked with a SysV symbol
// hash table only (--hash-style=sysv), which is rebuilt for the renamed symbols.
//
//   xnelfrename FILE OLD NEW [OLD NEW ...]
#include <elf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

unsigned long elfHash(const char* name)
{
    unsigned long h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        h = (h << 4) + *p;
        unsigned long g = h & 0xf0000000;
        if (g)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

template <typename T> T* at(std::vector<char>& image, size_t offset)
{
    return reinterpret_cast<T*>(image.data() + offset);
}

int fail(const std::string& text)
{
    std::fprintf(stderr, "xnelfrename: %s\n", text.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc % 2)
        return fail("usage: xnelfrename FILE OLD NEW [OLD NEW ...]");
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (image.size() < sizeof(Elf64_Ehdr) || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0 ||
        image[EI_CLASS] != ELFCLASS64)
        return fail(std::string(argv[1]) + " is not a 64-bit ELF file");

    auto* header = at<Elf64_Ehdr>(image, 0);
    auto* sections = at<Elf64_Shdr>(image, header->e_shoff);
    Elf64_Shdr *dynsym = nullptr, *hash = nullptr;
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type == SHT_DYNSYM)
            dynsym = &sections[i];
        else if (sections[i].sh_type == SHT_HASH)
            hash = &sections[i];
        else if (sections[i].sh_type == SHT_GNU_HASH)
            return fail("a GNU hash table is present; link with --hash-style=sysv");
    }
    if (!dynsym || !hash)
        return fail("no dynamic symbol table or no SysV hash table");
    Elf64_Shdr& dynstr = sections[dynsym->sh_link];
    auto* symbols = at<Elf64_Sym>(image, dynsym->sh_offset);
    size_t count = dynsym->sh_size / sizeof(Elf64_Sym);
    auto* table = at<Elf32_Word>(image, hash->sh_offset);
    Elf32_Word buckets = table[0];
    Elf32_Word* bucket = table + 2;
    Elf32_Word* chain = bucket + buckets;

    for (int arg = 2; arg < argc; arg += 2) {
        const char* from = argv[arg];
        const char* to = argv[arg + 1];
        if (std::strlen(from) != std::strlen(to))
            return fail(std::string("names differ in length: ") + from + " " + to);
        size_t index = 0;
        for (size_t i = 1; i < count && !index; ++i)
            if (std::strcmp(at<char>(image, dynstr.sh_offset + symbols[i].st_name), from) == 0)
                index = i;
        if (!index)
            return fail(std::string("no dynamic symbol ") + from);

        Elf32_Word* link = &bucket[elfHash(from) % buckets];
        while (*link != index && *link != STN_UNDEF)
            link = &chain[*link];
        if (*link != index)
            return fail(std::string("hash table does not hold ") + from);
        *link = chain[index];
        std::memcpy(at<char>(image, dynstr.sh_offset + symbols[index].st_name), to,
                    std::strlen(to));
        Elf32_Word& head = bucket[elfHash(to) % buckets];
        chain[index] = head;
        head = static_cast<Elf32_Word>(index);
    }

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    return out ? 0 : fail(std::string("cannot write ") + argv[1]);
}
