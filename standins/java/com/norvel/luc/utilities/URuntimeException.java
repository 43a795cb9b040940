package com.norvel.luc.utilities;

/** A Java class or method that the bridge needs is missing. */
public class URuntimeException extends RuntimeException {
    public URuntimeException(String message) {
        super(message);
    }
}
