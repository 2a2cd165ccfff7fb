#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "KorviService.h"

namespace {
int signalPipe[2] = {-1, -1};

void onSignal(int /*number*/)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// METHOD=MODE[:TIMES]; the mode api-error may name the error's code as api-error/CODE.
bool parseFailure(const QString& text, QString& method, KorviService::Failure& mode, QString& code, int& times)
{
    static const QMap<QString, KorviService::Failure> modes = {
        {QStringLiteral("api-error"), KorviService::Failure::ApiError},
        {QStringLiteral("http404"), KorviService::Failure::Http404},
        {QStringLiteral("http500"), KorviService::Failure::Http500},
        {QStringLiteral("redirect"), KorviService::Failure::Redirect},
        {QStringLiteral("no-reply"), KorviService::Failure::NoReply},
        {QStringLiteral("close"), KorviService::Failure::CloseConnection},
        {QStringLiteral("close-after-acting"), KorviService::Failure::CloseAfterActing},
        {QStringLiteral("garbage"), KorviService::Failure::Garbage},
        {QStringLiteral("truncated"), KorviService::Failure::TruncatedXml},
        {QStringLiteral("huge"), KorviService::Failure::Huge},
        {QStringLiteral("deep"), KorviService::Failure::DeepNesting},
    };
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals < 0) {
        return false;
    }
    method = text.left(equals);
    if (method == QLatin1String("*")) {
        method.clear();
    }
    const QStringList rest = text.mid(equals + 1).split(QLatin1Char(':'));
    const QStringList modeAndCode = rest.first().split(QLatin1Char('/'));
    if (!modes.contains(modeAndCode.first()) || modeAndCode.size() > 2) {
        return false;
    }
    mode = modes.value(modeAndCode.first());
    code = modeAndCode.value(1, QStringLiteral("999"));
    if (code.isEmpty() || (modeAndCode.size() > 1 && mode != KorviService::Failure::ApiError)) {
        return false;
    }
    bool ok = true;
    times = rest.size() > 1 ? rest.at(1).toInt(&ok) : -1;
    return ok;
}

bool writeDump(const KorviService& service, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(QJsonDocument(service.dump()).toJson());
    return file.commit();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korvi-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A stand-in for the Korvi web service on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port to listen on (0 picks a free one)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption tlsOption(QStringLiteral("tls-port"),
        QStringLiteral("Also listen with TLS, under a certificate no client trusts."), QStringLiteral("port"));
    const QCommandLineOption dataOption(
        QStringLiteral("data"), QStringLiteral("JSON file of starting data."), QStringLiteral("file"));
    const QCommandLineOption dumpOption(QStringLiteral("dump"),
        QStringLiteral("Write the state as JSON to this file after every call and at the end."),
        QStringLiteral("file"));
    const QCommandLineOption failOption(QStringLiteral("fail"),
        QStringLiteral("Fail a method: METHOD=MODE[:TIMES], METHOD \"*\" for all; modes api-error (api-error/CODE "
                       "answers with that code, 999 otherwise), http404, http500, "
                       "redirect, no-reply, close, close-after-acting (the call takes effect, then close), "
                       "garbage, truncated, huge, deep."),
        QStringLiteral("rule"));
    const QCommandLineOption delayOption(QStringLiteral("delay"),
        QStringLiteral("Answer a method late: METHOD=MS, METHOD \"*\" for all. The call takes effect at once."),
        QStringLiteral("rule"));
    parser.addOptions({portOption, tlsOption, dataOption, dumpOption, failOption, delayOption});
    parser.process(app);

    KorviService service;
    if (parser.isSet(dataOption)) {
        QFile file(parser.value(dataOption));
        QJsonParseError error;
        const QJsonDocument document
            = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &error) : QJsonDocument();
        if (!document.isObject()) {
            std::fprintf(stderr, "korvi-service: cannot read starting data from %s\n", qPrintable(file.fileName()));
            return 2;
        }
        service.load(document.object());
    }
    for (const QString& rule : parser.values(failOption)) {
        QString method;
        KorviService::Failure mode = KorviService::Failure::None;
        QString code;
        int times = -1;
        if (!parseFailure(rule, method, mode, code, times)) {
            std::fprintf(stderr, "korvi-service: bad --fail rule %s\n", qPrintable(rule));
            return 2;
        }
        if (mode == KorviService::Failure::ApiError) {
            service.failWithApiError(method, code, QStringLiteral("Failure asked for"), times);
        } else {
            service.fail(method, mode, times);
        }
    }

    for (const QString& rule : parser.values(delayOption)) {
        const qsizetype equals = rule.indexOf(QLatin1Char('='));
        bool ok = false;
        const int ms = equals > 0 ? rule.mid(equals + 1).toInt(&ok) : 0;
        if (!ok || ms < 0) {
            std::fprintf(stderr, "korvi-service: bad --delay rule %s\n", qPrintable(rule));
            return 2;
        }
        const QString method = rule.left(equals);
        service.delay(method == QLatin1String("*") ? QString() : method, ms);
    }

    if (service.listenLocal(quint16(parser.value(portOption).toUInt())) == 0) {
        std::fprintf(stderr, "korvi-service: cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(portOption)));
        return 1;
    }
    QTextStream out(stdout);
    out << "korvi-service listening on " << service.baseUrl() << Qt::endl;
    if (parser.isSet(tlsOption)) {
        if (service.listenTls(quint16(parser.value(tlsOption).toUInt())) == 0) {
            std::fprintf(stderr, "korvi-service: cannot listen with TLS\n");
            return 1;
        }
        out << "korvi-service listening on " << service.baseUrl(true) << Qt::endl;
    }

    const QString dumpPath = parser.value(dumpOption);
    QObject::connect(&service, &KorviService::requestHandled, &app, [&](const QString& method) {
        const KorviService::Request& request = service.requests().constLast();
        // Verb and method only: the parameters carry passwords and tokens.
        out << request.verb << ' ' << method << Qt::endl;
    });
    if (!dumpPath.isEmpty()) {
        writeDump(service, dumpPath);
        QObject::connect(&service, &KorviService::stateChanged, &app, [&] { writeDump(service, dumpPath); });
    }

    if (::pipe(signalPipe) == 0) {
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    }
    const int status = QCoreApplication::exec();
    if (!dumpPath.isEmpty()) {
        writeDump(service, dumpPath);
    }
    return status;
}
