/*
 * Turns a crash report's variable records into indented text and decides whether a record is
 * filtered out. PrintVariable writes one record: optionally the indent, then type and name, then
 * its value by kind. Structures, arrays and pointers recurse through PrintChildren or directly
 * into PrintVariable. Nested calls pass PrintNoIndent and PrintNoTypeAndName so that a child's
 * value continues its parent's line. IsFilteredOut asks the registered symbol filters in order
 * until one decides.
 */
#include "crashreport/VariableRecord.h"

#include "crashreport/CrashReport.h"

#include <string>

namespace CrashReport
{

namespace
{

// Prints at most MaxPrintedChildren children, each on its own line one level deeper, then a
// closing brace at the parent's indent. For example, indent "  " gives children at "    ".
void PrintChildren(const VariableRecord& record, TextOut& text, std::uint32_t flags, const char* indent)
{
    // Members and elements have their own lines: their indent and their names come back.
    flags &= ~(PrintNoIndent | PrintNoTypeAndName);
    const std::string inner = std::string(indent) + "  ";
    for (std::size_t i = 0; i < record.children.size() && i < MaxPrintedChildren; ++i)
    {
        // An array element is printed as its index, e.g. "[3] ", followed by the bare value,
        // because elements share the array's type and have no names of their own.
        if (record.kind == KindArray)
        {
            text.Append(inner.c_str());
            text.Append("[");
            text.AppendUnsigned(i);
            text.Append("] ");
            PrintVariable(record.children[i], text, flags | PrintNoIndent | PrintNoTypeAndName,
                          inner.c_str());
        }
        else
        {
            PrintVariable(record.children[i], text, flags, inner.c_str());
        }
        text.Append("\r\n");
    }
    // The "..." line marks children the record does not hold (moreChildren) as well as held
    // children that were cut off by the cap.
    if (record.moreChildren || record.children.size() > MaxPrintedChildren)
    {
        text.Append(inner.c_str());
        text.Append("...\r\n");
    }
    text.Append(indent);
    text.Append("}");
}

// Quotes the text, and writes bytes below 32 and byte 127 as "\x" followed by their hex value, so
// a tab becomes an escape rather than a raw control byte; bytes of 128 and above pass through
// unchanged.
void PrintString(const std::string& value, TextOut& text)
{
    text.Append("\"");
    for (const char c : value)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127)
        {
            text.Append("\\x");
            text.AppendHex(byte, 2);
        }
        else
        {
            text.AppendChar(c);
        }
    }
    text.Append("\"");
}

} // namespace

void PrintVariable(const VariableRecord& record, TextOut& text, std::uint32_t flags, const char* indent)
{
    const bool values = (flags & OptionPrintValues) != 0;
    if ((flags & PrintNoIndent) == 0)
    {
        text.Append(indent);
    }
    // Structures and pointers are left out here because their own cases below write the type and
    // name in their own form.
    if ((flags & PrintNoTypeAndName) == 0 && record.kind != KindStructure && record.kind != KindPointer)
    {
        text.Append(record.typeName.Text());
        text.Append(" ");
        text.Append(record.name.Text());
        // " = " is written only when a value will follow, which is never for KindNone.
        if (record.kind != KindNone && values)
        {
            text.Append(" = ");
        }
    }
    // Values only with bit 19 (the record's type and name stand alone without it).
    switch (values || record.kind == KindPointer ? record.kind : KindNone)
    {
    case KindNone:
        break;
    case KindVoid:
        text.Append("<void>");
        break;
    case KindBool:
        // Only the low byte is shown, so a stored 0x101 prints as 1.
        text.AppendDecimal(static_cast<std::int64_t>(record.value & 0xFF));
        break;
    case KindByte: {
        // The low byte is read as signed, so 0xFF prints as -1; for a char, 0x0A prints as '.'
        // (10).
        const auto number = static_cast<std::int8_t>(record.value & 0xFF);
        if (std::string(record.typeName.Text()) == "char")
        {
            // Control bytes would make the report binary: they show as '.', their number follows.
            const auto byte = static_cast<unsigned char>(number);
            text.Append("'");
            text.AppendChar(byte < 32 || byte == 127 ? '.' : static_cast<char>(byte));
            text.Append("' (");
            text.AppendDecimal(number);
            text.Append(")");
        }
        else
        {
            text.AppendDecimal(number);
        }
        break;
    }
    case KindShort:
        // The low 16 bits are read as signed, so 0xFFFF prints as -1.
        text.AppendDecimal(static_cast<std::int16_t>(record.value & 0xFFFF));
        break;
    case KindInt:
        text.AppendDecimal(static_cast<std::int32_t>(record.value & 0xFFFFFFFF));
        break;
    case KindInt64:
        text.AppendDecimal(static_cast<std::int64_t>(record.value));
        break;
    case KindFloat:
    case KindDouble:
        text.Append("<Unhandled data type>: ");
        text.AppendDecimal(record.kind);
        break;
    case KindCharPointer:
        if (values)
        {
            text.Append("(0x");
            text.AppendHex(record.value, 16);
            text.Append(") ");
            if (record.stringValid)
            {
                PrintString(record.text, text);
            }
            else
            {
                text.Append("<invalid character pointer>");
            }
        }
        break;
    case KindPointer:
        // The pointee's type is taken from the first child, which makes a pointer to int read
        // "int* p".
        if (!record.children.empty())
        {
            text.Append(record.children.front().typeName.Text());
            text.Append("* ");
        }
        else
        {
            text.Append("<Unknown>* ");
        }
        text.Append(record.name.Text());
        if (values)
        {
            text.Append("(0x");
            text.AppendHex(record.value, 16);
            text.Append(") ");
            // The checks run in this order: the recursion limit first, then validity, then whether
            // exactly one pointee was recorded.
            if (record.overLimit)
            {
                text.Append("<max pointer recursion reached>");
            }
            else if (!record.validPointer)
            {
                text.Append("<invalid pointer>");
            }
            else if (record.children.size() != 1)
            {
                text.Append("<unset pointer>");
            }
            else
            {
                text.Append(" *= ");
                const std::string inner = std::string(indent) + "  ";
                // The pointee continues this line after " *= " with its type and name suppressed;
                // the deeper indent only affects the lines of its own children.
                PrintVariable(record.children.front(), text, flags | PrintNoIndent | PrintNoTypeAndName,
                              inner.c_str());
            }
        }
        break;
    case KindStructure:
        if (values)
        {
            // The "type name = {" header is written only when there are children and no parent has
            // suppressed it; otherwise only "{" opens the block.
            if (!record.children.empty() && (flags & PrintNoTypeAndName) == 0)
            {
                text.Append(record.typeName.Text());
                text.Append(" ");
                text.Append(record.name.Text());
                text.Append(" = {\r\n");
            }
            else
            {
                text.Append("{\r\n");
            }
            PrintChildren(record, text, flags, indent);
        }
        break;
    case KindArray:
        if (values)
        {
            text.Append("{\r\n");
            PrintChildren(record, text, flags, indent);
        }
        break;
    default:
        text.Append("<Unhandled data type>: ");
        text.AppendDecimal(record.kind);
        break;
    }
}

// Each filter returns whether it reached a decision; the first filter that decides supplies the
// result through matched. If no filter decides, the record is kept.
bool IsFilteredOut(const VariableRecord& record)
{
    for (int i = 0; i < SymbolFilterCount(); ++i)
    {
        bool matched = false;
        if (GetSymbolFilter(i)(&record, &matched))
        {
            return matched;
        }
    }
    return false;
}

} // namespace CrashReport
