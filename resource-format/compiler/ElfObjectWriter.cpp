#include "ElfObjectWriter.h"

#include <cstring>
#include <elf.h>
#include <fstream>

namespace {

// Section flag: kept by the linker's garbage collection and by strip (GNU).
constexpr uint64 kRetain = 0x200000;

// What the object copies from the running program's ELF header.
struct Identity {
    unsigned char ident[EI_NIDENT];
    uint16 machine = 0;
    uint32 flags = 0;
};

status_t own_identity(Identity* identity, std::string* error)
{
    std::ifstream self("/proc/self/exe", std::ios::binary);
    // The 64-bit header is the longer; a 32-bit one has the same fields up to e_machine.
    Elf64_Ehdr wide {};
    self.read(reinterpret_cast<char*>(&wide), sizeof(wide));
    const std::streamsize got = self.gcount();
    if (got < std::streamsize(sizeof(Elf32_Ehdr)) || std::memcmp(wide.e_ident, ELFMAG, SELFMAG) != 0
        || (wide.e_ident[EI_CLASS] == ELFCLASS64 && got < std::streamsize(sizeof(wide)))
        || (wide.e_ident[EI_CLASS] != ELFCLASS32 && wide.e_ident[EI_CLASS] != ELFCLASS64)) {
        *error = "cannot read this program's own ELF header (/proc/self/exe), which the object "
                 "copies";
        return B_ERROR;
    }
    std::memcpy(identity->ident, wide.e_ident, EI_NIDENT);
    identity->machine = wide.e_machine;
    if (wide.e_ident[EI_CLASS] == ELFCLASS64) {
        identity->flags = wide.e_flags;
    } else {
        Elf32_Ehdr narrow;
        std::memcpy(&narrow, &wide, sizeof(narrow));
        identity->flags = narrow.e_flags;
    }
    return B_OK;
}

// A string table: each name after the NUL of the one before; index 0 is the empty name.
class NameTable {
public:
    uint32 Add(const char* name)
    {
        uint32 at = uint32(fBytes.size());
        fBytes.insert(fBytes.end(), name, name + std::strlen(name) + 1);
        return at;
    }
    const std::vector<uint8>& Bytes() const { return fBytes; }

private:
    std::vector<uint8> fBytes { 0 };
};

template <typename T> void append(std::vector<uint8>* out, const T& value)
{
    const uint8* bytes = reinterpret_cast<const uint8*>(&value);
    out->insert(out->end(), bytes, bytes + sizeof(T));
}

void pad_to(std::vector<uint8>* out, size_t alignment)
{
    while (out->size() % alignment != 0)
        out->push_back(0);
}

// The file, laid out as: header, the container, the symbol table, its names, the section names,
// the section headers. Written in this machine's byte order, which is the object's.
template <typename Ehdr, typename Shdr, typename Sym, unsigned char SymbolInfo>
std::vector<uint8> layout(const Identity& identity, const std::vector<uint8>& container)
{
    enum { kNull, kResources, kStack, kSymtab, kStrtab, kShstrtab, kCount };
    NameTable names;
    const uint32 resourcesName = names.Add(".saver_resources");
    const uint32 stackName = names.Add(".note.GNU-stack");
    const uint32 symtabName = names.Add(".symtab");
    const uint32 strtabName = names.Add(".strtab");
    const uint32 shstrtabName = names.Add(".shstrtab");

    std::vector<uint8> out(sizeof(Ehdr), 0);
    pad_to(&out, 8);
    const size_t resourcesAt = out.size();
    out.insert(out.end(), container.begin(), container.end());
    pad_to(&out, 8);
    // The null symbol, then the section's own symbol, as assemblers write them.
    const size_t symtabAt = out.size();
    append(&out, Sym {});
    Sym section {};
    section.st_info = SymbolInfo;
    section.st_shndx = kResources;
    append(&out, section);
    const size_t strtabAt = out.size();
    out.push_back(0);
    const size_t shstrtabAt = out.size();
    out.insert(out.end(), names.Bytes().begin(), names.Bytes().end());
    pad_to(&out, 8);
    const size_t sectionsAt = out.size();

    Shdr headers[kCount] {};
    headers[kResources].sh_name = resourcesName;
    headers[kResources].sh_type = SHT_PROGBITS;
    headers[kResources].sh_flags = decltype(Shdr::sh_flags)(kRetain);
    headers[kResources].sh_offset = resourcesAt;
    headers[kResources].sh_size = container.size();
    headers[kResources].sh_addralign = 8;
    headers[kStack].sh_name = stackName;
    headers[kStack].sh_type = SHT_PROGBITS;
    headers[kStack].sh_offset = strtabAt;
    headers[kStack].sh_addralign = 1;
    headers[kSymtab].sh_name = symtabName;
    headers[kSymtab].sh_type = SHT_SYMTAB;
    headers[kSymtab].sh_offset = symtabAt;
    headers[kSymtab].sh_size = 2 * sizeof(Sym);
    headers[kSymtab].sh_link = kStrtab;
    headers[kSymtab].sh_info = 2; // the first global symbol: there is none
    headers[kSymtab].sh_addralign = 8;
    headers[kSymtab].sh_entsize = sizeof(Sym);
    headers[kStrtab].sh_name = strtabName;
    headers[kStrtab].sh_type = SHT_STRTAB;
    headers[kStrtab].sh_offset = strtabAt;
    headers[kStrtab].sh_size = 1;
    headers[kStrtab].sh_addralign = 1;
    headers[kShstrtab].sh_name = shstrtabName;
    headers[kShstrtab].sh_type = SHT_STRTAB;
    headers[kShstrtab].sh_offset = shstrtabAt;
    headers[kShstrtab].sh_size = names.Bytes().size();
    headers[kShstrtab].sh_addralign = 1;
    for (const Shdr& header : headers)
        append(&out, header);

    Ehdr header {};
    std::memcpy(header.e_ident, identity.ident, EI_NIDENT);
    // A section flag of GNU's: the object says whose rules it follows.
    header.e_ident[EI_OSABI] = ELFOSABI_GNU;
    header.e_ident[EI_ABIVERSION] = 0;
    header.e_type = ET_REL;
    header.e_machine = identity.machine;
    header.e_version = EV_CURRENT;
    header.e_flags = identity.flags;
    header.e_ehsize = sizeof(Ehdr);
    header.e_shoff = sectionsAt;
    header.e_shentsize = sizeof(Shdr);
    header.e_shnum = kCount;
    header.e_shstrndx = kShstrtab;
    std::memcpy(out.data(), &header, sizeof(header));
    return out;
}

} // namespace

status_t ElfObjectWriter::Write(
    const std::vector<uint8>& container, std::vector<uint8>* object, std::string* error)
{
    Identity identity;
    if (status_t status = own_identity(&identity, error); status != B_OK)
        return status;
    if (identity.ident[EI_CLASS] == ELFCLASS64)
        *object = layout<Elf64_Ehdr, Elf64_Shdr, Elf64_Sym, ELF64_ST_INFO(STB_LOCAL, STT_SECTION)>(
            identity, container);
    else
        *object = layout<Elf32_Ehdr, Elf32_Shdr, Elf32_Sym, ELF32_ST_INFO(STB_LOCAL, STT_SECTION)>(
            identity, container);
    return B_OK;
}
