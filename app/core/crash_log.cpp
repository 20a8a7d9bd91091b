/*
 * Turns failures into short records and keeps the latest of them in a ring file. The record
 * methods reduce an exception, message or trace to limited text first and then pass through append
 * to one ring shared by the whole process. Reading goes back through CrashRecord::fromJson, which
 * refuses a malformed record by throwing. The label and journal functions at the end turn the
 * records into text for people. Code about to end the process has to wait for drained, since a
 * record call returns a task and not a finished write.
 */
#include "app/core/crash_log.h"

#include "app/core/app_exceptions.h"
#include "app/core/app_folders.h"
#include "app/core/build_info.h"
#include "app/core/json_lines_ring.h"

#include <QDir>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace kiveta {

const QString kNativeErrorPrefix = QStringLiteral("Ошибка нативного ядра: ");
const QString kNativePanicPrefix = QStringLiteral("Паника нативного ядра: ");

namespace {

// The one ring behind all CrashLog handles, which hold no state themselves. It is built on first
// use and is given the path function, not a path.
JsonLinesRing<CrashRecord> &ring()
{
    static JsonLinesRing<CrashRecord> instance(&CrashLog::filePath, CrashLog::kCapacity);
    return instance;
}

// A missing key reads as empty text, but a value of another type makes the whole record invalid.
QString optionalText(const nlohmann::ordered_json &json, const char *key)
{
    const auto it = json.find(key);
    if (it == json.end())
        return {};
    if (!it->is_string())
        throw FormatException(QStringLiteral("unexpected crash record"));
    return QString::fromStdString(it->get<std::string>());
}

// The unqualified type name of an exception object; its message is never recorded, since it may
// carry data that does not belong in a log.
QString typeNameOf(const std::type_info &type)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it must be released with free and not
    // delete.
    std::unique_ptr<char, void (*)(void *)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
    const qsizetype template_ = name.indexOf(QLatin1Char('<'));
    // The search for "::" runs backwards from the first "<", so scopes inside template arguments
    // are ignored: "kiveta::Box<a::B>" gives "Box<a::B>", where a search from the end would give
    // "B>". Without a "<", -1 starts at the end, and "std::runtime_error" gives "runtime_error".
    const qsizetype scope = name.lastIndexOf(QStringLiteral("::"), template_ < 0 ? -1 : template_);
    return scope < 0 ? name : name.mid(scope + 2);
}

} // namespace

// The source is stored by member name, which fromJson looks up again, so renaming a member changes
// how existing files are read.
nlohmann::ordered_json CrashRecord::toJson() const
{
    return {{"at", isoLocal(at).toStdString()},
            {"source", memberName(source).toStdString()},
            {"error", error.toStdString()},
            {"stack", stack.toStdString()},
            {"build", build.toStdString()}};
}

// The time and the error text are required; the other fields have fallbacks, so a record that
// lacks them still loads.
CrashRecord CrashRecord::fromJson(const nlohmann::ordered_json &json)
{
    const auto at = json.find("at");
    const auto error = json.find("error");
    if (at == json.end() || error == json.end() || !at->is_string() || !error->is_string())
        throw FormatException(QStringLiteral("unexpected crash record"));
    const auto when = parseIso(QString::fromStdString(at->get<std::string>()));
    if (!when)
        throw FormatException(QStringLiteral("unexpected crash record"));
    CrashRecord record;
    record.at = *when;
    const auto source = json.find("source");
    // A missing or non-string source is turned into text that matches no member, such as "null" or
    // "7", and so ends up as async like an unknown name.
    const QString sourceName = source == json.end() ? QStringLiteral("null")
                               : source->is_string() ? QString::fromStdString(source->get<std::string>())
                                                     : QString::fromStdString(source->dump());
    record.source = enumFromName<CrashSource>(sourceName).value_or(CrashSource::async);
    record.error = QString::fromStdString(error->get<std::string>());
    record.stack = optionalText(json, "stack");
    record.build = optionalText(json, "build");
    return record;
}

QString CrashLog::filePath()
{
    return QDir(supportFolder()).filePath(QStringLiteral("crashes.log"));
}

// Every recorder leaves build empty; the text comes from buildText, which is handed to the ring as
// a function.
QCoro::Task<void> CrashLog::append(CrashRecord record) const
{
    return ring().append(std::move(record), &buildText);
}

// This is a plain function and not a coroutine, so the error and stack are reduced to text before
// it returns.
QCoro::Task<void> CrashLog::recordError(std::exception_ptr error, CrashSource source,
                                        std::optional<QString> stack) const
{
    return append({nowMicros(), source, describeError(error), stackHead(stack), {}});
}

QCoro::Task<void> CrashLog::reportError(QString text, CrashSource source) const
{
    return append({nowMicros(), source, clipErrorText(text), {}, {}});
}

QCoro::Task<void> CrashLog::recordNativePanic(QString text) const
{
    // The prefix is added after clipping, so the 200 character limit covers the panic text alone.
    return append({nowMicros(), CrashSource::native, kNativePanicPrefix + clipErrorText(text), {}, {}});
}

// Takes the time from the caller instead of the clock, for a death that is recorded after it
// happened. The text is stored unclipped; the trace is cut to its first 20 lines.
QCoro::Task<void> CrashLog::recordDeath(Micros at, QString text, QString trace) const
{
    return append({at, CrashSource::death, text, stackHead(trace), {}});
}

std::vector<CrashRecord> CrashLog::readAll() const
{
    return ring().readAll();
}

QCoro::Task<void> CrashLog::clear() const
{
    return ring().clear();
}

QCoro::Task<void> CrashLog::drained()
{
    return ring().drained();
}

// Rethrows the error so that the catch clauses can sort it by type. The first matching clause
// wins, so the specific types must stay above AppException and std::exception. Core errors and
// panics keep their clipped message; the others are reduced to a type name, with a status for
// ApiException.
QString describeError(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("null");
    try {
        std::rethrow_exception(error);
    } catch (const CoreError &e) {
        return kNativeErrorPrefix + clipErrorText(e.message);
    } catch (const CorePanic &e) {
        return kNativePanicPrefix + clipErrorText(e.message);
    } catch (const ApiException &e) {
        return QStringLiteral("ApiException(%1)")
            .arg(e.status ? QString::number(*e.status) : QStringLiteral("ответа не было"));
    } catch (const AppException &e) {
        return e.typeName();
    } catch (const std::exception &e) {
        // typeid on a reference to a polymorphic class gives the type of the thrown object, not
        // std::exception.
        return typeNameOf(typeid(e));
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

QString clipErrorText(const QString &text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line = line.trimmed();
    if (line.size() > 200) {
        // Never cut a surrogate pair in half.
        qsizetype cut = 200;
        // If index 199 holds the first half of a pair, the cut moves to 199 and the result is 199
        // units plus the ellipsis.
        if (line.at(cut - 1).isHighSurrogate())
            --cut;
        line = line.left(cut) + QChar(0x2026);
    }
    return line;
}

QString stackHead(const std::optional<QString> &stack)
{
    if (!stack)
        return {};
    // A trace of fewer than 20 lines comes back whole, since mid stops at the end of the list.
    return stack->split(QLatin1Char('\n')).mid(0, 20).join(QLatin1Char('\n'));
}

QString crashSourceLabel(CrashSource source)
{
    // There is no default case, so a compiler that checks enum switches can point out a member
    // without a label; a value outside the list falls through to memberName.
    switch (source) {
    case CrashSource::widget: return QStringLiteral("интерфейс");
    case CrashSource::async: return QStringLiteral("фоновая ошибка");
    case CrashSource::push: return QStringLiteral("push");
    case CrashSource::death: return QStringLiteral("аварийный выход");
    case CrashSource::native: return QStringLiteral("нативное ядро");
    case CrashSource::realtime: return QStringLiteral("соединение");
    case CrashSource::delivery: return QStringLiteral("доставка");
    case CrashSource::decrypt: return QStringLiteral("расшифровка");
    case CrashSource::action: return QStringLiteral("действие");
    case CrashSource::session: return QStringLiteral("сеанс");
    case CrashSource::token: return QStringLiteral("токен");
    case CrashSource::sync: return QStringLiteral("состав группы");
    case CrashSource::composition: return QStringLiteral("изменение группы");
    case CrashSource::optional: return QStringLiteral("необязательный шаг");
    }
    return memberName(source);
}

QString formatCrashJournal(const std::vector<CrashRecord> &records)
{
    QStringList blocks;
    for (const auto &record : records) {
        blocks << displayLocal(record.at) + QStringLiteral(" · ") + crashSourceLabel(record.source) +
                      QStringLiteral(" · ") + record.build + QLatin1Char('\n') + record.error +
                      QLatin1Char('\n') + record.stack;
    }
    return blocks.join(QStringLiteral("\n\n"));
}

} // namespace kiveta
