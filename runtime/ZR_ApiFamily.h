#pragma once

// What every scripting API family has in common: reading a request's arguments, writing the XML
// value texts it answers, and the tables of numbered objects it hands out to the movie.
// Every result text is `malloc`'ed and the caller's to free; null means no result.

#include "foundation/ZR_Path.h"
#include "foundation/ZR_String.h"
#include "platform/npapi/NPAPI.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class CZR_DateTime;
class CZR_Vistrobe;

// The arguments of one request after the method name, as the bridge hands them over. A position
// past the count, or a record that holds no string, reads as the empty text, so a handler that
// reads more arguments than the movie gave never reads outside the list.
struct ZR_ApiArgs {
    uint32_t count = 0;
    const NPVariant* values = nullptr;

    std::string_view Text(uint32_t index) const;
};

class CZR_ApiFamily {
public:
    explicit CZR_ApiFamily(CZR_Vistrobe* owner) : owner(owner) {}
    virtual ~CZR_ApiFamily() = default;
    CZR_ApiFamily(const CZR_ApiFamily&) = delete;
    CZR_ApiFamily& operator=(const CZR_ApiFamily&) = delete;

    // Answers one method of the family (the request name after the family prefix); a method the
    // family does not know gives no result.
    virtual char* Handle(std::string_view method, const ZR_ApiArgs& args) = 0;

    // Argument readers. Base64 arguments decode byte for byte (texts are UTF-8); text that is not
    // base64 decodes to the empty text.
    static std::unique_ptr<char[]> DecodeText(const ZR_ApiArgs& args, uint32_t index);
    static CZR_Path DecodePath(const ZR_ApiArgs& args, uint32_t index);
    static bool DecodeBool(const ZR_ApiArgs& args, uint32_t index);
    static bool IsTrue(const ZR_ApiArgs& args, uint32_t index);
    // A decimal number after optional blanks and sign; 0 when there is none. Numbers beyond the
    // 32-bit range are held at its ends.
    static int32_t ToInt(const ZR_ApiArgs& args, uint32_t index);
    // A decimal number read in the classic locale; 0.0 when there is none.
    static double ToDouble(const ZR_ApiArgs& args, uint32_t index);

    // Result writers.
    static char* ResultNull();
    static char* ResultBool(bool value);
    static char* ResultInt(int32_t value);
    static char* ResultInt64(int32_t high, uint32_t low);
    // The number as printf's "%*.*f" in the classic locale; a negative width or precision is
    // absent (no padding, six decimals).
    static char* ResultNumber(double value, int width = -1, int precision = -1);
    static char* ResultTwoDecimals(double value);
    // Plain text is escaped for XML; encoded text is base64 and needs none. Null is the empty text.
    static char* ResultString(const char* text, bool encode);
    // The code's bytes, most significant first, up to the first zero byte.
    static char* ResultFourCC(uint32_t code, bool encode);
    static char* ResultDate(const CZR_DateTime& date);

    // The base64 of the text in the family's scratch holder, valid until the next call.
    const char* EncodeText(const char* text);

protected:
    CZR_Vistrobe* owner; // not owned

private:
    std::string scratch;
};

// A `malloc`'ed NUL-terminated copy of the text; null when memory runs out.
char* ZR_ApiNewText(std::string_view text);

// Appends the XML value texts that composite results are built from.
void ZR_ApiAppendInt(std::string& out, int64_t value);
void ZR_ApiAppendString(std::string& out, std::string_view text, bool encode);

// "<object>" or "<array>" with one "<property id='...'>" per member; array members are numbered
// from 0 in the order added.
class CZR_ApiCompositeText {
public:
    static CZR_ApiCompositeText Object() { return CZR_ApiCompositeText(false); }
    static CZR_ApiCompositeText Array() { return CZR_ApiCompositeText(true); }

    // The id is a fixed member name and is written as given; the value is a complete value text.
    void AddProperty(std::string_view id, std::string_view value);
    void AddElement(std::string_view value);
    // A member "<number>%d</number>".
    void AddNumber(std::string_view id, int32_t value);
    // The closed text as a new `malloc`'ed result.
    char* Finish();

private:
    explicit CZR_ApiCompositeText(bool array);

    bool array;
    uint32_t elements = 0;
    std::string text;
};

// The object {w, h} or {x, y} of the size and position answers.
char* ZR_ApiResultPair(const char* first, int32_t a, const char* second, int32_t b);

// Handle numbers of one kind of numbered object, shared by every window for the whole run: the
// first is 1 and none is given twice.
class CZR_ApiHandleCounter {
public:
    // The next number, or 0 when the numbers are used up.
    int Next();

private:
    int last = 0;
};

// One window's numbered objects of one kind; it owns them until it is destroyed.
template <class T> class CZR_ApiObjectTable {
public:
    explicit CZR_ApiObjectTable(CZR_ApiHandleCounter& counter) : counter(counter) {}

    // The handle of the object, now owned by the table; 0 (and the object dropped) when the
    // handles are used up.
    int Add(std::unique_ptr<T> object) {
        const int handle = counter.Next();
        if (handle == 0) {
            return 0;
        }
        objects[handle] = std::move(object);
        return handle;
    }
    // The object of the handle in argument 0 of the request, or null when this table holds none.
    T* Find(const ZR_ApiArgs& args) const {
        const auto it = objects.find(CZR_ApiFamily::ToInt(args, 0));
        return it == objects.end() ? nullptr : it->second.get();
    }

private:
    CZR_ApiHandleCounter& counter;
    std::map<int, std::unique_ptr<T>> objects;
};

// One method of a family's table.
template <class F> struct ZR_ApiMethod {
    const char* name;
    char* (F::*handler)(const ZR_ApiArgs& args);
};

// Runs the first method whose name equals the whole method text; no result when none does.
template <class F, size_t N>
char* ZR_ApiCallMethod(F& family, const ZR_ApiMethod<F> (&table)[N], std::string_view method,
                       const ZR_ApiArgs& args) {
    for (const auto& entry : table) {
        if (method == entry.name) {
            return (family.*entry.handler)(args);
        }
    }
    return nullptr;
}
